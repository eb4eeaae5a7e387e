"""Oracles of the core's Mersenne Twister.

mt_oracle.py python K1,K2,... COUNT      Python's random.seed of the keys as one integer, then
                                         COUNT getrandbits(32), one a line
mt_oracle.py steps K1,K2,... OPS         a plain reference MT19937 seeded by array (default seed
                                         19650218) and regenerated, then OPS (a text of '3' for a
                                         32-bit output, '6' for a 64-bit one, 'R' to regenerate),
                                         one output a line, in decimal
"""
import random
import sys

N, M = 624, 397
MASK = 0xFFFFFFFF


class Reference:
    def __init__(self, keys):
        s = [0] * N
        s[0] = 19650218
        for i in range(1, N):
            s[i] = (1812433253 * (s[i - 1] ^ (s[i - 1] >> 30)) + i) & MASK
        i, j = 1, 0
        for _ in range(max(N, len(keys))):
            s[i] = ((s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1664525)) + keys[j] + j) & MASK
            i, j = i + 1, (j + 1) % len(keys)
            if i >= N:
                s[0], i = s[N - 1], 1
        for _ in range(N - 1):
            s[i] = ((s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1566083941)) - i) & MASK
            i += 1
            if i >= N:
                s[0], i = s[N - 1], 1
        s[0] = 0x80000000
        self.s, self.index = s, 0
        self.reload()

    def reload(self):
        s = self.s
        for k in range(N):
            y = (s[k] & 0x80000000) | (s[(k + 1) % N] & 0x7FFFFFFF)
            s[k] = s[(k + M) % N] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
        self.index = 0

    def next32(self):
        if self.index >= N:
            self.reload()
        y = self.s[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y & MASK

    def next64(self):
        if N - self.index < 2:
            self.reload()
        w = self.s[self.index]
        self.index += 2
        x = (w << 32) | w
        m = (1 << 64) - 1
        x ^= (x >> 29) & 0x5555555555555555
        x ^= (x << 17) & 0x71D67FFFEDA60000 & m
        x ^= (x << 37) & 0xFFF7EEE000000000 & m
        x ^= x >> 43
        return x & m


def main(argv):
    keys = [int(k) for k in argv[2].split(",")]
    if argv[1] == "python":
        value = sum(k << (32 * n) for n, k in enumerate(keys))
        random.seed(value)
        for _ in range(int(argv[3])):
            print(random.getrandbits(32))
    elif argv[1] == "steps":
        mt = Reference(keys)
        for op in argv[3]:
            if op == "3":
                print(mt.next32())
            elif op == "6":
                print(mt.next64())
            else:
                mt.reload()
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
