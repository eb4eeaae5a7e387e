"""TinyMT32 with the published default parameters, written from the published algorithm."""

MASK = 0xFFFFFFFF
MAT1, MAT2, TMAT = 0x8F7011EE, 0xFC78FF1F, 0x3793FDFF


class TinyMT32:
    def __init__(self, seed, pre_loops=8):
        s = [seed & MASK, MAT1, MAT2, TMAT]
        for i in range(1, 8):
            prev = s[(i - 1) & 3]
            s[i & 3] ^= (i + 1812433253 * (prev ^ (prev >> 30))) & MASK
        if (s[0] & 0x7FFFFFFF) == 0 and s[1] == 0 and s[2] == 0 and s[3] == 0:
            s = [ord('T'), ord('I'), ord('N'), ord('Y')]
        self.s = s
        for _ in range(pre_loops):
            self._next_state()

    def _next_state(self):
        s = self.s
        y = s[3]
        x = (s[0] & 0x7FFFFFFF) ^ s[1] ^ s[2]
        x ^= (x << 1) & MASK
        y ^= (y >> 1) ^ x
        s[0], s[1] = s[1], s[2]
        s[2] = x ^ ((y << 10) & MASK)
        s[3] = y
        if y & 1:
            s[1] ^= MAT1
            s[2] ^= MAT2

    def next_uint(self):
        self._next_state()
        s = self.s
        t0 = s[3]
        t1 = (s[0] + (s[2] >> 8)) & MASK
        t0 ^= t1
        if t1 & 1:
            t0 ^= TMAT
        return t0
