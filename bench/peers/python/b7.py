# B7: text file lines: 200,000 numbered lines written, read back and a field summed.
import os


def main():
    with open("quarn-b7.txt", "w") as f:
        for i in range(1, 200001):
            f.write("row " + str(i) + "; " + str(i % 97) + "\n")
    total = 0
    with open("quarn-b7.txt") as f:
        for line in f:
            p = line.find(";")
            total = total + int(line[p + 1:])
    os.remove("quarn-b7.txt")
    print(total)


main()
