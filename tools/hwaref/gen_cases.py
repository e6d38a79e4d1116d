"""Test vectors for the simulator's accelerator model.

Each case programs the common registers, the RAMs, some parameter sets and the
input samples, runs the program with the reference (hwaref.Accel.run) and
records the memory the program leaves. write_header() emits them as a C++
header of SIM_TEST cases for tests/hwa/hwa_vectors_test.cpp.
"""
import math
import random

import hwaref as h
from hwaref import pack, compress_words

REG16 = h.REG16


class Case:
    def __init__(self, name, loops=1):
        self.name = name
        self.acc = h.Accel()
        self.regs = {}
        self.sets = []
        self.loops = loops
        self.window = []
        self.ram2 = []
        self.inputs = []

    def reg(self, offset, value):
        self.regs[offset] = value & 0xFFFFFFFF

    def put(self, offset, data):
        self.inputs.append((offset, bytes(data)))

    def put16(self, offset, values):
        self.put(offset, b"".join((v & 0xFFFF).to_bytes(2, "little") for v in values))

    def put32(self, offset, values):
        self.put(offset, b"".join((v & 0xFFFFFFFF).to_bytes(4, "little") for v in values))

    def add(self, words):
        self.sets.append(words)

    def run(self):
        a = self.acc
        for off, data in self.inputs:
            a.mem[off:off + len(data)] = data
        self.initial = bytes(a.mem)
        a.window[:len(self.window)] = [w & 0xFFFFFFFF for w in self.window]
        a.ram2[:len(self.ram2)] = [w & 0xFFFFFFFF for w in self.ram2]
        a.regs.update(self.regs)
        for i, w in enumerate(self.sets):
            a.params[i] = w
        a.regs[REG16] = self.loops | (0 << 12) | ((len(self.sets) - 1) << 17)
        a.run()
        self.final = bytes(a.mem)
        self.peak = a.peak_count


def rnd(seed):
    return random.Random(seed)


def hann_q17(n):
    return [int(round(131072 * (0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))))) for i in range(n)]


def cases():
    out = []

    c = Case("FftRealAnchor256")
    xs = [int(math.sin(2 * math.pi * 0.12109375 * n) * 256) for n in range(128)] + [0] * 128
    c.put16(0, xs)
    c.add(pack(core=0, fft_en=1, fft_size=8, src=0, src_acnt=256, src_aidx=2, src_real=1, src_scale=8,
               dst=0x4000, dst_acnt=256, dst_aidx=4))
    out.append(c)

    c = Case("FftComplexWindowScaled64")
    r = rnd(1)
    data = [r.randint(-32768, 32767) for _ in range(2 * 64 * 3)]
    c.put16(0x100, data)
    c.window = hann_q17(64)
    c.add(pack(core=0, fft_en=1, fft_size=6, bfly=0x3F, window_en=1, src=0x100, src_acnt=64, src_aidx=4,
               src_bcnt=3, src_bidx=256, src_scale=8, dst=0x8000, dst_acnt=64, dst_aidx=8, dst_bidx=512,
               dst_w32=1, dst_scale=8))
    out.append(c)

    c = Case("FftSymmetricWindowZeroPadSkip")
    r = rnd(2)
    c.put16(0x2000, [r.randint(-20000, 20000) for _ in range(37 * 2)])
    c.window = [0] * 10 + hann_q17(37)[:19]
    c.add(pack(core=0, fft_en=1, fft_size=6, window_en=1, win_symm=1, win_start=10, bfly=0x3,
               src=0x2000, src_acnt=37, src_aidx=2, src_bcnt=2, src_bidx=74, src_real=1, src_scale=8,
               dst=0x6000, dst_acnt=20, dst_aidx=8, dst_bidx=0x200, dst_w32=1, dst_scale=6, skip=1))
    out.append(c)

    c = Case("Fft1024Complex32")
    r = rnd(3)
    c.put32(0x0000, [r.randint(-(1 << 23), (1 << 23) - 1) for _ in range(2 * 1024)])
    c.add(pack(core=0, fft_en=1, fft_size=10, bfly=0x3FF, src=0, src_acnt=1024, src_aidx=8, src_w32=1,
               src_scale=0, dst=0x4000, dst_acnt=1024, dst_aidx=8, dst_w32=1, dst_scale=8))
    out.append(c)

    c = Case("FftMagnitudeRows")
    r = rnd(4)
    c.put16(0x0, [r.randint(-32768, 32767) for _ in range(2 * 32 * 4)])
    c.add(pack(core=0, fft_en=1, fft_size=5, maglog=2, src=0, src_acnt=32, src_aidx=4, src_bcnt=4, src_bidx=128,
               src_scale=8, dst=0x4000, dst_acnt=32, dst_aidx=4, dst_bidx=128, dst_real=1, dst_w32=1,
               dst_sign=0, dst_scale=8))
    out.append(c)

    c = Case("FftLogMaximum")
    r = rnd(5)
    c.put16(0x0, [r.randint(-3000, 3000) for _ in range(2 * 16 * 8)])
    c.add(pack(core=0, fft_en=1, fft_size=4, maglog=3, out_mode=2, src=0, src_acnt=16, src_aidx=4, src_bcnt=8,
               src_bidx=64, src_scale=8, dst=0xC000, dst_bidx=8, dst_sign=0, dst_scale=8))
    out.append(c)

    c = Case("SumComplexWithDivider")
    r = rnd(6)
    c.put32(0x0, [r.randint(-(1 << 30), 1 << 30) for _ in range(2 * 12 * 5)])
    c.reg(h.REG8, 3 << 24)
    c.add(pack(core=0, out_mode=3, src=0, src_acnt=12, src_aidx=8, src_bcnt=5, src_bidx=96, src_w32=1,
               dst=0x8000, dst_bidx=8, dst_sign=1, dst_scale=8))
    out.append(c)

    c = Case("SumOfMagnitudesRealDestination")
    r = rnd(7)
    c.put16(0x0, [r.randint(-32768, 32767) for _ in range(2 * 8 * 6)])
    c.add(pack(core=0, maglog=2, out_mode=3, src=0, src_acnt=8, src_aidx=4, src_bcnt=6, src_bidx=32, src_scale=8,
               dst=0x4000, dst_bidx=8, dst_real=1, dst_sign=0, dst_scale=8))
    out.append(c)

    c = Case("DcEstimateThenSubtract")
    r = rnd(8)
    chans = []
    for ch in range(6):
        mean = r.randint(-5000, 12000)
        chans += [mean + r.randint(-6000, 6000) for _ in range(1024)]
    c.put16(0, chans)
    c.reg(h.DCEST_SCALE, 256)
    c.reg(h.DCEST_SHIFT, 8)
    common = dict(src=0, src_acnt=1024, src_aidx=2, src_bcnt=6, src_bidx=2048, src_real=1, src_scale=8,
                  dst_acnt=1024, dst_aidx=2, dst_bidx=2048, dst_real=1, dst_scale=0)
    c.add(pack(core=0, dc_reset=2, dst=0x4000, **common))
    c.add(pack(core=0, dc_sub=1, dc_sel=1, dst=0x8000, **common))
    out.append(c)

    c = Case("DcSoftwareValuesComplex")
    r = rnd(9)
    c.put16(0x0, [r.randint(-30000, 30000) for _ in range(2 * 16 * 3)])
    for i, (vi, vq) in enumerate([(123456, -654321), (-8388608, 8388607), (256, -256)]):
        c.reg(h.DCEST_I_SW + 4 * i, vi & 0xFFFFFF)
        c.reg(h.DCEST_Q_SW + 4 * i, vq & 0xFFFFFF)
    c.add(pack(core=7, dc_sub=1, dc_sel=0, src=0, src_acnt=16, src_aidx=4, src_bcnt=3, src_bidx=64, src_scale=8,
               dst=0x4000, dst_acnt=16, dst_aidx=4, dst_bidx=64, dst_scale=0))
    out.append(c)

    c = Case("FrequencyShiftThenFft")
    r = rnd(10)
    c.put32(0x0, [r.randint(-(1 << 20), 1 << 20) for _ in range(2 * 8 * 16)])
    c.add(pack(core=0, fft_en=1, fft_size=4, cmult=1, cm_arg=13000, maglog=2, src=0, src_acnt=8, src_aidx=8,
               src_bcnt=16, src_bidx=64, src_w32=1, dst=0x8000, dst_acnt=5, dst_aidx=4, dst_bidx=20, dst_real=1,
               dst_w32=1, dst_sign=0, dst_scale=8))
    out.append(c)

    c = Case("DftKernelZoom")
    r = rnd(11)
    c.put16(0x0, [int(3000 * math.cos(2 * math.pi * 0.1234 * n)) + r.randint(-50, 50) for n in range(200)])
    c.add(pack(core=0, cmult=2, dft_inc=12, cm_arg=500, out_mode=3, src=0, src_acnt=200, src_aidx=2, src_bcnt=40,
               src_bidx=0, src_real=1, src_scale=8, dst=0x8000, dst_bidx=8, dst_sign=1, dst_scale=8))
    out.append(c)

    c = Case("DftKernelLogReversedRows")
    r = rnd(12)
    c.put32(0x4000, [r.randint(-(1 << 28), 1 << 28) for _ in range(2 * 6 * 32)])
    c.reg(h.REG8, 2 << 24)
    c.add(pack(core=0, cmult=2, fft_size=5, dft_inc=0, cm_arg=512, maglog=3, out_mode=3, src=0x4000 + 31 * 8,
               src_acnt=6, src_aidx=32 * 8, src_bcnt=32, src_bidx=-8, src_w32=1, dst=0x8000, dst_bidx=8,
               dst_real=1, dst_sign=0, dst_scale=8))
    out.append(c)

    c = Case("ScalarMultiply")
    r = rnd(13)
    c.put16(0x0, [r.randint(-32768, 32767) for _ in range(2 * 20)])
    c.reg(h.CMULT_I, (-700000) & 0x1FFFFF)
    c.reg(h.CMULT_Q, 400000)
    c.add(pack(core=7, cmult=5, src=0, src_acnt=20, src_aidx=4, src_scale=8, dst=0x100, dst_acnt=20, dst_aidx=8,
               dst_w32=1, dst_scale=8))
    out.append(c)

    c = Case("VectorMultiplyConjugateSum")
    r = rnd(14)
    snaps = [r.randint(-32768, 32767) for _ in range(2 * 64 * 4)]
    c.put16(0x0, snaps)
    c.ram2 = [r.randint(-(1 << 31), (1 << 31) - 1) for _ in range(2 * 64)]
    c.reg(h.REG8, 7 << 24)
    c.add(pack(core=0, cmult=6, out_mode=3, src=0, src_acnt=64, src_aidx=4, src_bcnt=4, src_bidx=256, src_conj=1,
               src_scale=0, dst=0x8000, dst_bidx=8, dst_sign=1, dst_scale=8))
    out.append(c)

    c = Case("InterferenceZeroing")
    r = rnd(15)
    c.put16(0x0, [r.randint(-32768, 32767) for _ in range(2 * 32)])
    c.reg(h.REG8, 20000 * 256)
    c.add(pack(core=0, interf=1, src=0, src_acnt=32, src_aidx=4, src_scale=8, dst=0x400, dst_acnt=32, dst_aidx=4))
    out.append(c)

    c = Case("OutputFormatsAndSteps")
    r = rnd(16)
    c.put32(0x0, [r.randint(-(1 << 31), (1 << 31) - 1) for _ in range(2 * 24)])
    c.add(pack(core=7, src=0, src_acnt=24, src_aidx=8, src_w32=1, src_sign=1, dst=0x4000 + 23 * 4, dst_acnt=24,
               dst_aidx=-4, dst_w32=0, dst_sign=0, dst_conj=1, dst_scale=5))
    c.add(pack(core=7, src=0, src_acnt=24, src_aidx=8, src_w32=1, src_sign=0, src_conj=1, dst=0x5000,
               dst_acnt=24, dst_aidx=4, dst_w32=0, dst_sign=1, dst_scale=0))
    out.append(c)

    c = Case("InPlaceVectorMultiply")
    r = rnd(17)
    c.put32(0x0, [r.randint(-(1 << 24), 1 << 24) for _ in range(2 * 10)])
    c.ram2 = [r.randint(-(1 << 21), 1 << 21) for _ in range(2 * 10)]
    c.add(pack(core=7, cmult=6, src=0, src_acnt=10, src_aidx=8, src_w32=1, dst=0, dst_acnt=10, dst_aidx=8,
               dst_w32=1, dst_scale=8))
    out.append(c)

    c = Case("LoopsAccumulate", loops=3)
    c.put32(0x0, [1000, -2000])
    c.add(pack(core=7, src=0, src_acnt=1, src_w32=1, dst=0x100, dst_acnt=1, dst_w32=1, dst_scale=8))
    c.add(pack(core=0, out_mode=3, src=0x100, src_acnt=2, src_aidx=8, src_w32=1, dst=0x108, dst_bidx=8,
               dst_sign=1, dst_scale=8))
    out.append(c)

    c = Case("CfarLinearCellAveraging")
    r = rnd(18)
    rows = 3
    L = 64
    cells = []
    for col in range(rows):
        for a in range(L):
            v = r.randint(800, 1200)
            if a in (5, 20, 21, 40, 63) or (col == 1 and a in (0, 30)):
                v *= 12
            cells.append(v)
    c.put32(0x0, cells)
    c.reg(h.REG13, 4 * 256)
    c.add(pack(core=1, cfar_code=0x8, src=0, src_acnt=L, src_aidx=4 * rows, src_bcnt=rows, src_bidx=4,
               src_real=1, src_w32=1, src_sign=0, guard=1, nl=4, nr=4, div=3, avg=0, cfar_out=2, dst=0x8000,
               dst_acnt=9, dst_aidx=8, dst_w32=1, dst_sign=0, dst_scale=8))
    out.append(c)

    c = Case("CfarLogGreatestOfCyclicGrouped")
    r = rnd(19)
    vals = []
    for col in range(4):
        for a in range(48):
            v = 20000 + r.randint(-800, 800)
            if a in (2, 3, 17, 46) or (col == 2 and a == 30):
                v += 9000
            vals.append(v)
    c.put16(0x1000, vals)
    c.reg(h.REG13, 4096)
    c.add(pack(core=1, cfar_code=0xC, cyclic=1, peak_group=1, src=0x1000, src_acnt=48, src_aidx=2, src_bcnt=4,
               src_bidx=96, src_real=1, src_scale=0, guard=2, nl=3, nr=5, div=3, avg=1, cfar_out=3, dst=0x4000,
               dst_acnt=64, dst_aidx=8, dst_w32=1, dst_sign=0, dst_scale=8))
    out.append(c)

    c = Case("CfarSmallestOfShiftWrap")
    r = rnd(20)
    cells = [r.randint(100, 300) for _ in range(32)]
    for p in (0, 9, 31):
        cells[p] = 5000
    c.put32(0x0, cells)
    c.reg(h.REG13, 16)
    c.add(pack(core=1, cfar_code=0xC, cyclic=1, peak_group=1, src=0, src_acnt=36, src_aidx=4, shift=30, wrap=5,
               src_real=1, src_w32=1, src_sign=0, nl=1, nr=1, div=2, avg=2, cfar_out=3, dst=0x2000, dst_acnt=4096,
               dst_aidx=8, dst_w32=1, dst_sign=0))
    out.append(c)

    c = Case("CompressionRoundTrip")
    xs = [int(math.sin(2 * math.pi * 0.12109375 * n) * 256) for n in range(512)]
    c.put16(0x0, xs)
    c.reg(h.CMP_K0123, 6 | (7 << 8) | (8 << 16) | (9 << 24))
    c.reg(h.CMP_K4567, 10 | (11 << 8) | (13 << 16) | (15 << 24))
    c.add(compress_words(0, 4, 3, src=0, src_acnt=8, src_aidx=2, src_bcnt=64, src_bidx=16, src_real=1,
                         dst=0x4000, dst_acnt=4, dst_aidx=2, dst_bidx=8, dst_real=1, dst_sign=0))
    c.add(compress_words(1, 4, 3, src=0x4000, src_acnt=4, src_aidx=2, src_bcnt=64, src_bidx=8, src_real=1,
                         src_sign=0, dst=0xC000, dst_acnt=8, dst_aidx=2, dst_bidx=16, dst_real=1))
    out.append(c)

    c = Case("CompressionFullScale")
    r = rnd(21)
    c.put16(0x0, [r.randint(-32768, 32767) for _ in range(16 * 20)])
    c.reg(h.CMP_K0123, 3 | (9 << 8))
    c.add(compress_words(0, 5, 1, src=0, src_acnt=16, src_aidx=2, src_bcnt=20, src_bidx=32, src_real=1,
                         dst=0x4000, dst_acnt=12, dst_aidx=2, dst_bidx=24, dst_real=1, dst_sign=0))
    c.add(compress_words(1, 5, 1, src=0x4000, src_acnt=12, src_aidx=2, src_bcnt=20, src_bidx=24, src_real=1,
                         src_sign=0, dst=0x8000, dst_acnt=16, dst_aidx=2, dst_bidx=32, dst_real=1))
    out.append(c)

    for case in out:
        case.run()
    return out


def fnv1a(data):
    hsh = 0x811C9DC5
    for b in data:
        hsh = ((hsh ^ b) * 0x01000193) & 0xFFFFFFFF
    return hsh


def changed_runs(before, after, gap=16):
    runs = []
    i = 0
    n = len(after)
    while i < n:
        if before[i] == after[i]:
            i += 1
            continue
        start = i
        last = i
        while i < n and i - last <= gap:
            if before[i] != after[i]:
                last = i
            i += 1
        runs.append((start, last + 1))
        i = last + 1
    return runs


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 24):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 24]) + ",")
    return "\n".join(lines)


def c_words(words):
    lines = []
    for i in range(0, len(words), 8):
        lines.append("    " + ", ".join("0x%08Xu" % (w & 0xFFFFFFFF) for w in words[i:i + 8]) + ",")
    return "\n".join(lines)


def write_header(path):
    out = ["// Generated by tools/hwaref (hwaref.py cases): do not edit.", "#pragma once", ""]
    for c in cases():
        n = c.name
        out.append("// ---- %s" % n)
        for k, (off, data) in enumerate(c.inputs):
            out.append("static const uint8_t k%s_in%d[] = {\n%s\n};" % (n, k, c_bytes(data)))
        out.append("static const HwaBlock k%s_inputs[] = {%s};" % (
            n, ", ".join("{0x%04X, %d, k%s_in%d}" % (off, len(d), n, k) for k, (off, d) in enumerate(c.inputs))))
        runs = changed_runs(c.initial, c.final)
        for k, (a, b) in enumerate(runs):
            out.append("static const uint8_t k%s_out%d[] = {\n%s\n};" % (n, k, c_bytes(c.final[a:b])))
        out.append("static const HwaBlock k%s_outputs[] = {%s};" % (
            n, ", ".join("{0x%04X, %d, k%s_out%d}" % (a, b - a, n, k) for k, (a, b) in enumerate(runs)) or "{0, 0, nullptr}"))
        out.append("static const HwaRegWrite k%s_regs[] = {%s};" % (
            n, ", ".join("{0x%03Xu, 0x%08Xu}" % (o, v) for o, v in sorted(c.regs.items())) or "{0, 0}"))
        out.append("static const uint32_t k%s_sets[][8] = {\n%s\n};" % (n, "\n".join(
            "    {%s}," % ", ".join("0x%08Xu" % w for w in s) for s in c.sets)))
        out.append("static const uint32_t k%s_window[] = {\n%s\n    0u};" % (n, c_words(c.window)))
        out.append("static const uint32_t k%s_ram2[] = {\n%s\n    0u};" % (n, c_words(c.ram2)))
        out.append("static const HwaCase k%s = {\"%s\", k%s_regs, %d, k%s_sets, %d, %d, k%s_window, %d, k%s_ram2, %d,"
                   " k%s_inputs, %d, k%s_outputs, %d, 0x%08Xu, %du};" % (
                       n, n, n, len(c.regs), n, len(c.sets), c.loops, n, len(c.window), n, len(c.ram2),
                       n, len(c.inputs), n, len(runs), fnv1a(c.final), c.peak))
        out.append("SIM_TEST(HwaVectors, %s) { runCase(k%s); }" % (n, n))
        out.append("")
    with open(path, "w") as f:
        f.write("\n".join(out))
    return 0
