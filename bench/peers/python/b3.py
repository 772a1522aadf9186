# B3: a growing string and a substring test.
def main():
    s = ""
    c = 0
    for i in range(20000):
        s = s + "x"
        if s[len(s) // 2] == "x":
            c = c + 1
    print(len(s), c)


main()
