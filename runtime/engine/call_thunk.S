# Calls a function of a dynamic-link library with an argument list built at run time.
#
#   uint64_t QuarnCallSlots(void* fn, const uint32_t* slots, uint32_t count, double* st0);
#
# The slots are pushed from the last to the first, so that slots[0] is on top of the stack
# when fn starts, with ESP 16-byte aligned at the call. Whatever fn does with the stack
# (callee-cleans functions pop their arguments, caller-cleans functions leave them), ESP
# comes back from EBP afterwards, so one routine serves both conventions.
#
# The result: EDX:EAX as the 64-bit return value. A function with a floating-point result
# leaves it in ST0 of the x87 stack; the stack is empty on entry (the C calling convention
# requires it), so a value found there after the call is the result. It is popped and
# stored as a double at *st0 when st0 is not null, and discarded otherwise; when ST0 is
# empty nothing is popped and *st0 is left as it was. The x87 stack is therefore empty
# again on return, even when the function's real result type differs from its declaration.

        .text
        .globl  _QuarnCallSlots
        .def    _QuarnCallSlots; .scl 2; .type 32; .endef
_QuarnCallSlots:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %esp, %ebp              # the four saved registers, then the return address
        movl    20(%ebp), %ebx          # fn: EBX is kept across the call
        movl    24(%ebp), %esi          # slots
        movl    28(%ebp), %ecx          # count

        # Leave room so that ESP is aligned to 16 once all slots are pushed.
        leal    0(,%ecx,4), %eax
        movl    %esp, %edx
        subl    %eax, %edx
        andl    $-16, %edx
        addl    %eax, %edx
        movl    %edx, %esp

        testl   %ecx, %ecx
        jz      2f
1:      pushl   -4(%esi,%ecx,4)         # slots[count-1] first, slots[0] last
        decl    %ecx
        jnz     1b
2:      call    *%ebx

        movl    %ebp, %esp              # the stack as it was, whoever cleaned it
        cld                             # a function may leave the direction flag set
        movl    %eax, %esi              # keep EDX:EAX; FNSTSW needs AX
        movl    %edx, %edi

        # FXAM classifies ST0: C3 C2 C0 = 1 0 1 means the register is empty.
        fxam
        fnstsw  %ax
        andw    $0x4500, %ax
        cmpw    $0x4100, %ax
        je      4f
        movl    32(%ebp), %ecx          # st0
        testl   %ecx, %ecx
        jz      3f
        fstpl   (%ecx)
        jmp     4f
3:      fstp    %st(0)
4:      movl    %esi, %eax
        movl    %edi, %edx
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
