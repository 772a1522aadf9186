# B0: start-up only.
print(0)
