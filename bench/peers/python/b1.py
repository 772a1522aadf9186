# B1: a loop of arithmetic. Inside a function, as Python programs are written: its
# variables are locals, which Python reads much faster than globals.
def main():
    s = 0
    for i in range(1, 5000001):
        s = s + (i * i) % 7
    print(s)


main()
