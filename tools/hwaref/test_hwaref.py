"""Checks of the reference against exact mathematics, with the contract's tolerances."""
import cmath
import math
import random
import unittest
from decimal import Decimal, getcontext

import hwaref as h


def exact_cos_2pi(p, n):
    """cos(2*pi*p/n) to 40 digits (Taylor series in Decimal)."""
    getcontext().prec = 50
    pi = Decimal("3.14159265358979323846264338327950288419716939937510")
    x = 2 * pi * p / n
    term, total, k = Decimal(1), Decimal(1), 0
    while abs(term) > Decimal(10) ** -45:
        k += 2
        term = -term * x * x / (k * (k - 1))
        total += term
    return total


class Twiddles(unittest.TestCase):
    def test_quarter_wave_is_exactly_rounded(self):
        for p in range(0, 4097):
            v = exact_cos_2pi(p, 16384) * (1 << 20)
            expect = int(v.to_integral_value(rounding="ROUND_HALF_UP"))
            self.assertEqual(h.QUARTER[p], expect if p < 4096 else 0, p)

    def test_symmetry(self):
        for p in range(0, 16384, 37):
            c, s = h.cos_sin(p)
            self.assertAlmostEqual(c / 2 ** 20, math.cos(2 * math.pi * p / 16384), delta=2 ** -20)
            self.assertAlmostEqual(s / 2 ** 20, math.sin(2 * math.pi * p / 16384), delta=2 ** -20)


class Arithmetic(unittest.TestCase):
    def test_rounding_shift(self):
        for v, s, want in [(3, 1, 2), (-3, 1, -1), (5, 2, 1), (6, 2, 2), (-6, 2, -1), (-7, 2, -2), (7, 0, 7)]:
            self.assertEqual(h.rsh(v, s), want, (v, s))

    def test_magnitude_is_nearest(self):
        r = random.Random(1)
        for _ in range(2000):
            re, im = r.randint(-(1 << 47), 1 << 47), r.randint(-(1 << 47), 1 << 47)
            m = h.isqrt_round(re * re + im * im)
            self.assertLessEqual(abs(m - math.hypot(re, im)), 0.5 + 1e-3 * (1 + m) * 2 ** -40 * 2 ** 20)

    def test_log_within_one_lsb(self):
        r = random.Random(2)
        for _ in range(3000):
            s = r.randint(1, 1 << r.randint(1, 95))
            exact = 1024 * math.log2(s)
            got = h.log2_q11(s)
            self.assertGreaterEqual(exact - got, -1e-6, s)
            self.assertLess(exact - got, 1.01, s)
        self.assertEqual(h.log2_q11(0), 0)
        self.assertEqual(h.log2_q11(1), 0)
        self.assertEqual(h.log2_q11(4), 2048)


class Fft(unittest.TestCase):
    def check(self, n, bits, scaling=0, seed=3):
        r = random.Random(seed)
        size = 1 << n
        x = [(r.randint(-(1 << bits), 1 << bits), r.randint(-(1 << bits), 1 << bits)) for _ in range(size)]
        got = h.fft(x, n, scaling)
        scaled = bin(scaling & (size - 1)).count("1")
        bound = 0.75 * size + n * 2 ** -20 * sum(abs(complex(*v)) for v in x)
        worst = 0.0
        for k in range(size):
            ex = sum(complex(xr, xi) * cmath.exp(-2j * math.pi * k * a / size) for a, (xr, xi) in enumerate(x))
            ex /= 2 ** scaled
            worst = max(worst, abs(complex(*got[k]) - ex))
        self.assertLessEqual(worst, bound, (n, worst, bound))

    def test_against_exact_dft(self):
        for n in (1, 3, 6, 8):
            self.check(n, 23)
        self.check(8, 23, scaling=0xFF)
        self.check(7, 23, scaling=0x0F)

    def test_anchor(self):
        a = h.Accel()
        xs = [int(math.sin(2 * math.pi * 0.12109375 * n) * 256) for n in range(128)] + [0] * 128
        for i, v in enumerate(xs):
            a.mem[2 * i:2 * i + 2] = (v & 0xFFFF).to_bytes(2, "little")
        a.run_set(0, h.pack(core=0, fft_en=1, fft_size=8, src_acnt=256, src_aidx=2, src_real=1, src_scale=8,
                            dst=0x4000, dst_acnt=256, dst_aidx=4))

        def bin_(k):
            o = 0x4000 + 4 * k
            return (int.from_bytes(a.mem[o:o + 2], "little", signed=True),
                    int.from_bytes(a.mem[o + 2:o + 4], "little", signed=True))
        self.assertLessEqual(abs(bin_(31)[0] - (-16339)), 8)
        self.assertLessEqual(abs(bin_(31)[1] - 0), 8)
        self.assertLessEqual(abs(bin_(225)[0] - 16341), 8)
        self.assertLessEqual(abs(bin_(225)[1] - 2), 8)
        for k in range(256):
            ex = sum(xs[n] * cmath.exp(-2j * math.pi * k * n / 256) for n in range(256))
            im, re = bin_(k)
            self.assertLessEqual(abs(re - ex.real), 2, k)
            self.assertLessEqual(abs(im - ex.imag), 2, k)


class Compression(unittest.TestCase):
    KS = [6, 7, 8, 9, 10, 11, 13, 15]

    def test_round_trip_error_bound(self):
        r = random.Random(4)
        for _ in range(400):
            xs = [r.randint(-32768, 32767) >> r.randint(0, 15) for _ in range(8)]
            words = h.cmp_encode(xs, 4, self.KS, 64)
            s, _ = h.cmp_choose(xs, 4, self.KS, 64)
            back = h.cmp_decode(words, 8, 4, self.KS, -32768, 32767)
            for x, y in zip(xs, back):
                self.assertLessEqual(abs(x - y), (1 << s) >> 1, (xs, back, s))

    def test_example_input_uses_small_shifts(self):
        xs = [int(math.sin(2 * math.pi * 0.12109375 * n) * 256) for n in range(512)]
        for b in range(64):
            block = xs[8 * b:8 * b + 8]
            s, _ = h.cmp_choose(block, 4, self.KS, 64)
            self.assertLessEqual(s, 4)
            back = h.cmp_decode(h.cmp_encode(block, 4, self.KS, 64), 8, 4, self.KS, -32768, 32767)
            self.assertLessEqual(max(abs(x - y) for x, y in zip(block, back)), 8)


class DcEstimate(unittest.TestCase):
    def test_mean_and_anchor(self):
        a = h.Accel()
        xs = [10602] * 1024
        xs[0], xs[1] = 16429, 10602 - (16429 - 10602)
        for i, v in enumerate(xs):
            a.mem[2 * i:2 * i + 2] = (v & 0xFFFF).to_bytes(2, "little")
        a.regs[h.DCEST_SCALE] = 256
        a.regs[h.DCEST_SHIFT] = 8
        common = dict(src_acnt=1024, src_aidx=2, src_real=1, src_scale=8, dst_acnt=1024, dst_aidx=2, dst_real=1)
        a.run_set(0, h.pack(core=0, dc_reset=2, dst=0x4000, **common))
        self.assertEqual(a.dc[0], (10602 * 256, 0))
        a.run_set(1, h.pack(core=0, dc_sub=1, dc_sel=1, dst=0x8000, **common))
        self.assertEqual(int.from_bytes(a.mem[0x8000:0x8002], "little", signed=True), 5827)


class Refusals(unittest.TestCase):
    def test_refused_options(self):
        a = h.Accel()
        for words in [
            h.pack(core=0, fft_en=1, fft_size=3, src_acnt=9),                    # more samples than the FFT
            h.pack(core=0, maglog=1, dst=4),                                     # log of real input
            h.pack(core=0, cmult=3, dst=4),                                      # twiddle pattern
            h.pack(core=0, dc_reset=1, dst=4),                                   # DC reset mode 1
            h.pack(core=3, dst=4),                                               # core 3
            h.pack(core=7, src=0xFFFE, src_acnt=2, src_aidx=2, src_real=1, dst=4),  # past the local memory
            h.pack(core=1, cfar_code=0x7, src_real=1, dst=4),                    # CFAR code 0x7
        ]:
            with self.assertRaises(h.Refused):
                a.run_set(0, words)


if __name__ == "__main__":
    unittest.main()
