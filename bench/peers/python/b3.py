# B3: a growing string and a substring test, in rounds.
def main():
    rounds = 10
    c = 0
    for r in range(rounds):
        s = ""
        for i in range(20000):
            s = s + "x"
            if s[len(s) // 2] == "x":
                c = c + 1
    print(len(s), c)


main()
