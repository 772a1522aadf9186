# B4: an array filled by a linear congruential generator, then bubble-sorted.
def main():
    a = [0] * 2000
    st = 42
    for n in range(2000):
        st = (st * 1103515245 + 12345) % 2147483648
        a[n] = st
    for n in range(1999):
        for k in range(1999 - n):
            if a[k] > a[k + 1]:
                a[k], a[k + 1] = a[k + 1], a[k]
    print(a[0], a[1999])


main()
