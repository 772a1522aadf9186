# B2: nested loops with a test.
def main():
    c = 0
    for i in range(1, 2001):
        for j in range(1, 2001):
            if (i + j) % 3 == 0:
                c = c + 1
    print(c)


main()
