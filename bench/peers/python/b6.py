# B6: string functions in a loop: each word of a sentence found, cut out and compared.
def main():
    s = "the quick brown fox jumps over the lazy dog"
    n = 0
    c = 0
    for r in range(20000):
        p = 0
        while p < len(s):
            q = s.find(" ", p)
            if q < 0:
                q = len(s)
            w = s[p:q]
            n = n + 1
            if w.upper() == "THE":
                c = c + 1
            p = q + 1
    print(n, c)


main()
