#!/usr/bin/env python3
"""Bit-exact reference of the radar-signal accelerator's arithmetic.

An implementation, independent of the simulator's model, of the contract in
simulator/src/models/hwa/ARITHMETIC.md, written with Python integers. It runs
parameter sets (the eight packed words) over a 64 KiB local memory, the window
RAM, the second internal RAM and the common registers, and raises Refused
where the contract refuses a set.

    hwaref.py cases <header>        test vectors for the simulator's model (C++)
    hwaref.py tables <dir>          reference tables of the accelerator example programs
    hwaref.py check-tables <dir>    exit status 1 unless the tables in <dir> are up to date
"""
import math
import sys

MEM_SIZE = 0x10000
I48_MIN, I48_MAX = -(1 << 47), (1 << 47) - 1
TWIDDLE_Q = 20
WINDOW_Q = 17
CMULT_FRAC = 20
DC_CHANNELS = 12
RAM2_ENTRIES = 512
WINDOW_WORDS = 1024

# Common-register offsets (from the register block at 0x55010000).
REG1 = 0x000
REG7 = 0x018
REG8 = 0x01C
REG13 = 0x028
FFTPEAKCNT = 0x0E8
CMP_K0123 = 0x0F8
CMP_K4567 = 0x0FC
REG16 = 0x12C
DCEST_I_SW = 0x130
DCEST_Q_SW = 0x190
DCEST_SHIFT = 0x238
DCEST_SCALE = 0x23C
CMULT_I = 0x358
CMULT_Q = 0x370


class Refused(Exception):
    """The contract refuses to run this parameter set."""


# ---------------------------------------------------------------- numbers

def rsh(v, s):
    """Rounding right shift: nearest, ties towards plus infinity."""
    return v if s == 0 else (v + (1 << (s - 1))) >> s


def divr(n, d):
    return (2 * n + d) // (2 * d)


def sat(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def sat48(v):
    return sat(v, I48_MIN, I48_MAX)


def sext(v, bits):
    v &= (1 << bits) - 1
    return v - (1 << bits) if v >> (bits - 1) else v


def _round_half_away(x):
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))


QUARTER = [_round_half_away((1 << TWIDDLE_Q) * math.cos(2 * math.pi * p / 16384)) for p in range(4097)]
QUARTER[4096] = 0


def cos_sin(p):
    p &= 16383
    q, r = p >> 12, p & 4095
    a, b = QUARTER[r], QUARTER[4096 - r]
    return ((a, b), (-b, a), (-a, -b), (b, -a))[q]


def rotate(x, p):
    """x times e^(-j*2*pi*p/16384)."""
    c, s = cos_sin(p)
    xr, xi = x
    return (sat48(rsh(xr * c + xi * s, TWIDDLE_Q)), sat48(rsh(xi * c - xr * s, TWIDDLE_Q)))


def cmul(x, cr, ci, q):
    xr, xi = x
    return (sat48(rsh(xr * cr - xi * ci, q)), sat48(rsh(xr * ci + xi * cr, q)))


def isqrt_round(s):
    m = math.isqrt(s)
    return m + 1 if s - m * m > m else m


def log2_q11(s):
    """log2 of a squared magnitude in Q10, i.e. log2 of the magnitude in Q11."""
    if s == 0:
        return 0
    e = s.bit_length() - 1
    y = (s << 30) >> e
    frac = 0
    for _ in range(10):
        y = (y * y) >> 30
        frac <<= 1
        if y >= 1 << 31:
            frac |= 1
            y >>= 1
    return e * 1024 + frac


def fft(x, n, scaling):
    size = 1 << n
    data = list(x) + [(0, 0)] * (size - len(x))
    rev = [int(format(i, "0%db" % n)[::-1], 2) for i in range(size)]
    data = [data[r] for r in rev]
    for s in range(1, n + 1):
        m = 1 << s
        h = m >> 1
        step = 16384 // m
        scaled = (scaling >> (n - s)) & 1
        for k in range(0, size, m):
            for j in range(h):
                t = rotate(data[k + j + h], j * step)
                a = data[k + j]
                u = (a[0] + t[0], a[1] + t[1])
                d = (a[0] - t[0], a[1] - t[1])
                if scaled:
                    u = (rsh(u[0], 1), rsh(u[1], 1))
                    d = (rsh(d[0], 1), rsh(d[1], 1))
                data[k + j] = (sat48(u[0]), sat48(u[1]))
                data[k + j + h] = (sat48(d[0]), sat48(d[1]))
    return data


# ---------------------------------------------------------------- compression

def zigzag(q):
    return 2 * q if q >= 0 else -2 * q - 1


def unzigzag(u):
    return u >> 1 if (u & 1) == 0 else -((u + 1) >> 1)


def eg_len(u, k):
    n = (u + (1 << k)).bit_length()
    return 2 * n - k - 1


def cmp_choose(xs, sw, ks, budget):
    """(shift, K index) of the encoder's choice, or None when nothing fits."""
    header = sw + (len(ks).bit_length() - 1)
    for s in range(1 << sw):
        us = [zigzag(rsh(x, s)) for x in xs]
        best = None
        for j, k in enumerate(ks):
            length = header + sum(eg_len(u, k) for u in us)
            if length <= budget and (best is None or length < best[1]):
                best = (j, length)
        if best is not None:
            return s, best[0]
    return None


def cmp_encode(xs, sw, ks, budget):
    choice = cmp_choose(xs, sw, ks, budget)
    assert choice is not None
    s, j = choice
    kw = len(ks).bit_length() - 1
    bits = []

    def put(value, width):
        for i in range(width - 1, -1, -1):
            bits.append((value >> i) & 1)

    put(s, sw)
    put(j, kw)
    k = ks[j]
    for x in xs:
        w = zigzag(rsh(x, s)) + (1 << k)
        n = w.bit_length()
        put(0, n - k - 1)
        put(w, n)
    bits += [0] * (budget - len(bits))
    words = []
    for i in range(0, budget, 16):
        v = 0
        for b in bits[i:i + 16]:
            v = (v << 1) | b
        words.append(v)
    return words


def cmp_decode(words, n_samples, sw, ks, lo, hi):
    bits = []
    for w in words:
        bits += [(w >> i) & 1 for i in range(15, -1, -1)]
    pos = 0

    def get(width):
        nonlocal pos
        v = 0
        for _ in range(width):
            v = (v << 1) | bits[pos]
            pos += 1
        return v

    kw = len(ks).bit_length() - 1
    if sw + kw > len(bits):
        return [0] * n_samples
    s = get(sw)
    k = ks[get(kw)]
    out = []
    for _ in range(n_samples):
        z = 0
        while pos + z < len(bits) and bits[pos + z] == 0 and z <= 32:
            z += 1
        n = z + k + 1
        if z > 32 or pos + z + n > len(bits):
            break
        pos += z
        u = get(n) - (1 << k)
        out.append(sat(unzigzag(u) << s, lo, hi))
    return out + [0] * (n_samples - len(out))


# ---------------------------------------------------------------- parameter sets

class Fields:
    """The fields of one parameter set, from its eight words."""

    def __init__(self, w):
        self.w = w
        self.trigger = w[0] & 7
        self.dma_src = (w[0] >> 3) & 0xF
        self.cpu_irq = (w[0] >> 7) & 1
        self.dma_req = (w[0] >> 8) & 1
        self.dma_chan = (w[0] >> 9) & 0xF
        self.bpm = (w[0] >> 13) & 1
        self.fft_en = (w[0] >> 14) & 1
        self.bit15 = (w[0] >> 15) & 1
        self.maglog = (w[0] >> 16) & 3
        self.cfar_code = (w[0] >> 16) & 0xF
        self.cmult = (w[0] >> 18) & 7
        self.cyclic = (w[0] >> 20) & 1
        self.core = (w[0] >> 21) & 7
        self.out_mode = (w[0] >> 24) & 3
        self.dc_reset = (w[0] >> 30) & 3
        self.src = w[1] & 0xFFFF
        self.dst = w[1] >> 16
        self.src_acnt = (w[2] & 0xFFF) + 1
        self.src_real = (w[2] >> 12) & 1
        self.src_w32 = (w[2] >> 13) & 1
        self.src_sign = (w[2] >> 14) & 1
        self.src_conj = (w[2] >> 15) & 1
        self.dst_acnt = ((w[2] >> 16) & 0xFFF) + 1
        self.dst_real = (w[2] >> 28) & 1
        self.dst_w32 = (w[2] >> 29) & 1
        self.dst_sign = (w[2] >> 30) & 1
        self.dst_conj = (w[2] >> 31) & 1
        self.src_aidx = sext(w[3], 16)
        self.dst_aidx = sext(w[3] >> 16, 16)
        self.src_bidx = sext(w[4], 16)
        self.dst_bidx = sext(w[4] >> 16, 16)
        self.src_bcnt = (w[5] & 0xFFF) + 1
        self.src_scale = (w[5] >> 12) & 0xF
        self.dst_scale = (w[5] >> 16) & 0xF
        self.skip = (w[5] >> 20) & 0x3FF
        self.dc_sel = (w[5] >> 30) & 1
        self.dc_sub = (w[5] >> 31) & 1
        self.w6_size = (w[6] >> 2) & 0xF
        self.win_symm = (w[6] >> 6) & 1
        self.interf = (w[6] >> 7) & 1
        self.win_start = (w[6] >> 12) & 0x3FF
        self.bfly = (w[6] >> 22) & 0x3FF
        self.guard = (w[6] >> 12) & 7
        self.div = (w[6] >> 15) & 0xF
        self.shift = w[7] & 0xFFF
        self.wrap = (w[7] >> 28) & 0xF
        self.interp = (w[7] >> 26) & 3
        self.avg = (w[7] >> 12) & 3
        self.nr = (w[7] >> 14) & 0x3F
        self.nl = (w[7] >> 20) & 0x3F
        self.cfar_out = (w[7] >> 26) & 3
        self.cm_arg = (w[7] >> 12) & 0x3FFF


class Accel:
    """The accelerator's memories and common registers, and the engine."""

    def __init__(self):
        self.mem = bytearray(MEM_SIZE)
        self.window = [0] * WINDOW_WORDS
        self.ram2 = [0] * (2 * RAM2_ENTRIES)
        self.regs = {}
        self.params = [[0] * 8 for _ in range(32)]
        self.dc = [(0, 0)] * DC_CHANNELS
        self.peak_count = 0

    def reg(self, offset):
        return self.regs.get(offset, 0)

    # -- memory
    def _check(self, addr, size, what):
        if addr < 0 or addr + size > MEM_SIZE:
            raise Refused("%s access past the local memory at offset %d" % (what, addr))
        if addr % size:
            raise Refused("%s access not aligned at offset 0x%X" % (what, addr))

    def load(self, addr, size, signed):
        self._check(addr, size, "source")
        return int.from_bytes(self.mem[addr:addr + size], "little", signed=bool(signed))

    def store(self, writes, addr, size, value):
        self._check(addr, size, "destination")
        writes.append((addr, (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")))

    # -- fetch
    def _idx(self, f, a):
        if f.wrap:
            return (a + f.shift) % (1 << f.wrap)
        if f.shift:
            raise Refused("source shift without wrap")
        return a

    def fetch(self, f):
        if f.src_scale > 8:
            raise Refused("source scale above 8")
        size = 4 if f.src_w32 else 2
        rows = []
        for b in range(f.src_bcnt):
            row = []
            for a in range(f.src_acnt):
                addr = f.src + self._idx(f, a) * f.src_aidx + b * f.src_bidx
                if f.src_real:
                    row.append((self.load(addr, size, f.src_sign) << f.src_scale, 0))
                else:
                    im = self.load(addr, size, f.src_sign) << f.src_scale
                    self._check(addr + size, size, "source")
                    re = self.load(addr + size, size, f.src_sign) << f.src_scale
                    row.append((re, -im if f.src_conj else im))
            rows.append(row)
        return rows

    # -- output formatting
    @staticmethod
    def scale_out(v, f):
        if f.dst_scale > 8:
            raise Refused("destination scale above 8")
        return v if f.dst_scale == 8 else rsh(v, 8 - f.dst_scale)

    @staticmethod
    def saturate(o, w32, signed):
        bits = 32 if w32 else 16
        lo, hi = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if signed else (0, (1 << bits) - 1)
        return sat(o, lo, hi)

    def fmt(self, v, f, w32):
        return self.saturate(self.scale_out(v, f), w32, f.dst_sign)

    def write_value(self, writes, f, addr, x, w32, real):
        size = 4 if w32 else 2
        re = self.fmt(x[0], f, w32)
        if real:
            self.store(writes, addr, size, re)
            return
        im = self.scale_out(x[1], f)
        im = self.saturate(-im if f.dst_conj else im, w32, f.dst_sign)
        self.store(writes, addr, size, im)
        self.store(writes, addr + size, size, re)

    # -- the engine
    def run_set(self, idx, words):
        """Runs one parameter set; returns the count of CFAR detections (or None)."""
        f = Fields(words)
        writes = []
        if f.core == 2:
            self._compression(f, writes)
        elif f.core == 1:
            if f.bpm:
                raise Refused("BPM")
            self._cfar(f, self.fetch(f), writes)
        elif f.core in (0, 7):
            if f.bpm:
                raise Refused("BPM")
            self._fft_engine(f, self.fetch(f), writes)
        else:
            raise Refused("core %d" % f.core)
        for addr, data in writes:
            self.mem[addr:addr + len(data)] = data

    def run(self):
        """Runs the program in HWACCREG16 with every trigger satisfied."""
        r16 = self.reg(REG16)
        loops, first, last = r16 & 0xFFF, (r16 >> 12) & 0x1F, (r16 >> 17) & 0x1F
        if first > last:
            raise Refused("first set above the last set")
        for _ in range(loops):
            for i in range(first, last + 1):
                self.run_set(i, self.params[i])

    def _fft_engine(self, f, rows, writes):
        fft_mode = f.core == 0
        L, R = f.src_acnt, f.src_bcnt
        if f.dc_reset in (1, 3):
            raise Refused("DC estimate reset mode %d" % f.dc_reset)
        if (f.dc_reset == 2 or f.dc_sub) and R > DC_CHANNELS:
            raise Refused("DC estimation over more than 12 rows")
        if f.cmult in (3, 4, 7):
            raise Refused("complex multiply mode %d" % f.cmult)
        dft = f.cmult == 2
        if fft_mode and f.interp:
            raise Refused("window interpolation")
        maglog = f.maglog if fft_mode else 0
        out_mode = f.out_mode if fft_mode else 0
        fft_en = f.fft_en if fft_mode else 0
        window_en = f.bit15 if fft_mode else 0
        if maglog == 1:
            raise Refused("log of a real input (magnitude/log value 1)")
        if out_mode == 1:
            raise Refused("statistics output 1")
        if dft:
            k = f.w6_size
            if not 1 <= k <= 14:
                raise Refused("DFT increment %d" % k)
            if fft_en or out_mode != 3:
                raise Refused("DFT needs the FFT off and the sum output")
        if f.cmult == 6 and L > RAM2_ENTRIES:
            raise Refused("vector multiply past the second internal RAM")
        if window_en:
            if f.win_start + (L if not f.win_symm else (L + 1) // 2) > WINDOW_WORDS:
                raise Refused("window past the window RAM")
        if fft_en:
            n = f.w6_size
            if not 1 <= n <= 10:
                raise Refused("FFT size %d" % n)
            if L > (1 << n):
                raise Refused("more samples than the FFT size")
        start_est = list(self.dc)
        new_est = None
        if f.dc_reset == 2:
            scale = self.reg(DCEST_SCALE) & 0x1FF
            shift = self.reg(DCEST_SHIFT) & 0xF
            new_est = list(self.dc)
            for b, row in enumerate(rows):
                si = sum(x[0] for x in row)
                sq = sum(x[1] for x in row)
                den = L << shift
                new_est[b] = (sat(divr(si * scale, den), -(1 << 23), (1 << 23) - 1),
                              sat(divr(sq * scale, den), -(1 << 23), (1 << 23) - 1))
        threshold = self.reg(REG8) & 0xFFFFFF
        value_real = (f.src_real and f.cmult == 0) or maglog >= 2
        records = []
        for b, row in enumerate(rows):
            xs = []
            for a, x in enumerate(row):
                re, im = x
                if f.dc_sub:
                    if f.dc_sel:
                        ei, eq = start_est[b]
                    else:
                        ei = sext(self.reg(DCEST_I_SW + 4 * b), 24)
                        eq = sext(self.reg(DCEST_Q_SW + 4 * b), 24)
                    re = sat48(re - ei)
                    if not f.src_real:
                        im = sat48(im - eq)
                if fft_mode and f.interf and (abs(re) > threshold or abs(im) > threshold):
                    re = im = 0
                x = (re, im)
                if f.cmult == 1:
                    x = rotate(x, (f.cm_arg * a) % 16384)
                elif dft:
                    k = f.w6_size
                    # frequency f0 + b + 1: the engine steps it before the first row
                    x = rotate(x, (((f.cm_arg + b + 1) * a) % (1 << k)) << (14 - k))
                elif f.cmult == 5:
                    x = cmul(x, sext(self.reg(CMULT_I), 21), sext(self.reg(CMULT_Q), 21), CMULT_FRAC)
                elif f.cmult == 6:
                    x = cmul(x, sext(self.ram2[2 * a], 32), sext(self.ram2[2 * a + 1], 32), CMULT_FRAC)
                if window_en:
                    j = min(a, L - 1 - a) if f.win_symm else a
                    c = sext(self.window[f.win_start + j], 32)
                    if c < -(1 << 18) or c > (1 << 18):
                        raise Refused("window coefficient out of range")
                    x = (sat48(rsh(x[0] * c, WINDOW_Q)), sat48(rsh(x[1] * c, WINDOW_Q)))
                xs.append(x)
            if fft_en:
                xs = fft(xs, f.w6_size, f.bfly)
            if not dft:
                xs = [self._maglog(x, maglog) for x in xs]
            if out_mode == 0:
                # K = dstAcnt + 1 counts the core outputs, skipped ones included
                if f.skip >= f.dst_acnt:
                    raise Refused("skipped outputs leave nothing to write")
                if f.dst_acnt > len(xs):
                    raise Refused("output past the last core output")
                for pos, x in enumerate(xs[f.skip:f.dst_acnt]):
                    addr = f.dst + pos * f.dst_aidx + b * f.dst_bidx
                    self.write_value(writes, f, addr, x, f.dst_w32, f.dst_real)
                continue
            if f.skip:
                raise Refused("statistics with skipped outputs")
            addr = f.dst + b * f.dst_bidx
            if out_mode == 2:
                if not value_real:
                    raise Refused("maximum of complex values")
                best = 0
                for i, x in enumerate(xs):
                    if x[0] > xs[best][0]:
                        best = i
                self.store(writes, addr, 4, best)
                self.store(writes, addr + 4, 4, self.fmt(xs[best][0], f, True))
            else:
                sr = sat48(sum(x[0] for x in xs))
                si = sat48(sum(x[1] for x in xs))
                div = (self.reg(REG8) >> 24) & 0x1F
                s = (rsh(sr, div), rsh(si, div))
                if dft:
                    s = self._maglog(s, maglog)
                self.write_value(writes, f, addr, s, True, f.dst_real)
        if new_est is not None:
            self.dc = new_est

    @staticmethod
    def _maglog(x, maglog):
        if maglog == 0:
            return x
        s = x[0] * x[0] + x[1] * x[1]
        if maglog == 2:
            return (sat48(isqrt_round(s)), 0)
        return (log2_q11(s), 0)

    def _cfar(self, f, rows, writes):
        if not f.src_real:
            raise Refused("CFAR of complex samples")
        code = f.cfar_code
        if code not in (0xC, 0x8):
            raise Refused("CFAR operating code 0x%X" % code)
        if f.avg == 3:
            raise Refused("CFAR averaging mode 3")
        if f.cfar_out not in (2, 3):
            raise Refused("CFAR output mode %d" % f.cfar_out)
        T = self.reg(REG13) & 0x3FFFF
        G, Nl, Nr = f.guard, f.nl, f.nr
        count = 0
        for b, row in enumerate(rows):
            v = [x[0] for x in row]
            L = len(v)
            for a in range(L):
                left = [a - G - i for i in range(1, Nl + 1)]
                right = [a + G + i for i in range(1, Nr + 1)]
                if f.cyclic:
                    lok = rok = True
                    left = [i % L for i in left]
                    right = [i % L for i in right]
                else:
                    lok = all(0 <= i < L for i in left)
                    rok = all(0 <= i < L for i in right)
                sl = sum(v[i] for i in left) if lok else 0
                sr = sum(v[i] for i in right) if rok else 0
                if lok and rok:
                    total = (sl + sr, 2 * max(sl, sr), 2 * min(sl, sr))[f.avg]
                elif lok:
                    total = 2 * sl
                elif rok:
                    total = 2 * sr
                else:
                    continue
                noise = rsh(total, f.div)
                cell = v[a]
                hit = cell > noise + T if code == 0xC else cell * 256 > noise * T
                if hit and f.bit15:
                    for nb in (a - 1, a + 1):
                        if f.cyclic:
                            nb %= L
                        elif not 0 <= nb < L:
                            continue
                        if cell < v[nb]:
                            hit = False
                if not hit:
                    continue
                if count < f.dst_acnt:
                    addr = f.dst + count * f.dst_aidx
                    value = noise if f.cfar_out == 2 else cell
                    self.store(writes, addr, 4, self.fmt(value, f, True))
                    self.store(writes, addr + 4, 4, (self._idx(f, a) & 0xFFF) | ((b & 0xFFF) << 12))
                count += 1
        self.peak_count = count

    def _compression(self, f, writes):
        w6 = f.w[6]
        decompress = (w6 >> 3) & 1
        method = (w6 >> 4) & 7
        kw = (w6 >> 7) & 0xF
        sw = (w6 >> 16) & 7
        header = (w6 >> 20) & 1
        passes = (w6 >> 21) & 3
        if method != 0 or header != 1 or passes != 3 or kw > 3:
            raise Refused("compression option not supported")
        if not (f.src_real and f.dst_real) or f.src_w32 or f.dst_w32 or f.src_scale or f.dst_scale:
            raise Refused("compression shape not supported")
        if f.shift or f.wrap or f.skip:
            raise Refused("compression with shift, wrap or skip")
        k0123, k4567 = self.reg(CMP_K0123), self.reg(CMP_K4567)
        allk = [(k0123 >> s) & 0x1F for s in (0, 8, 16, 24)] + [(k4567 >> s) & 0x1F for s in (0, 8, 16, 24)]
        ks = allk[:1 << kw]
        if not decompress:
            n, budget = f.src_acnt, 16 * f.dst_acnt
            lo, hi = (-32768, 32767) if f.src_sign else (0, 65535)
            if cmp_choose([lo] * n, sw, ks, budget) is None or cmp_choose([hi] * n, sw, ks, budget) is None:
                raise Refused("compressed block cannot hold %d samples" % n)
            for b in range(f.src_bcnt):
                xs = [self.load(f.src + a * f.src_aidx + b * f.src_bidx, 2, f.src_sign) for a in range(n)]
                for i, word in enumerate(cmp_encode(xs, sw, ks, budget)):
                    self.store(writes, f.dst + i * f.dst_aidx + b * f.dst_bidx, 2, word)
        else:
            nwords, n = f.src_acnt, f.dst_acnt
            lo, hi = (-32768, 32767) if f.dst_sign else (0, 65535)
            for b in range(f.src_bcnt):
                words = [self.load(f.src + a * f.src_aidx + b * f.src_bidx, 2, 0) for a in range(nwords)]
                for i, x in enumerate(cmp_decode(words, n, sw, ks, lo, hi)):
                    self.store(writes, f.dst + i * f.dst_aidx + b * f.dst_bidx, 2, x)


# ---------------------------------------------------------------- packing helpers

def pack(trigger=0, dma_src=0, core=0, fft_en=0, fft_size=0, bfly=0, window_en=0, win_start=0, win_symm=0,
         maglog=0, out_mode=0, cmult=0, cm_arg=0, dc_reset=0, dc_sub=0, dc_sel=0, interf=0,
         src=0, src_acnt=1, src_aidx=0, src_bcnt=1, src_bidx=0, src_real=0, src_w32=0, src_sign=1,
         src_conj=0, src_scale=0, shift=0, wrap=0,
         dst=0, dst_acnt=1, dst_aidx=0, dst_bidx=0, dst_real=0, dst_w32=0, dst_sign=1, dst_conj=0,
         dst_scale=0, skip=0, cpu_irq=0, dma_req=0, dma_chan=0,
         cfar_code=0, cyclic=0, peak_group=0, guard=0, div=0, avg=0, nl=0, nr=0, cfar_out=2,
         dft_inc=0, w6_extra=0):
    """The eight words of a parameter set (counts are given as counts, not minus one)."""
    w = [0] * 8
    w[0] = trigger | (dma_src << 3) | (cpu_irq << 7) | (dma_req << 8) | (dma_chan << 9) | (core << 21)
    if core == 0:
        w[0] |= (fft_en << 14) | (window_en << 15) | (maglog << 16) | (out_mode << 24)
    if core == 1:
        w[0] |= (peak_group << 15) | (cfar_code << 16) | (cyclic << 20)
    if core in (0, 7):
        w[0] |= (cmult << 18) | (dc_reset << 30)
    w[1] = src | (dst << 16)
    w[2] = ((src_acnt - 1) | (src_real << 12) | (src_w32 << 13) | (src_sign << 14) | (src_conj << 15)
            | ((dst_acnt - 1) << 16) | (dst_real << 28) | (dst_w32 << 29) | (dst_sign << 30) | (dst_conj << 31))
    w[3] = (src_aidx & 0xFFFF) | ((dst_aidx & 0xFFFF) << 16)
    w[4] = (src_bidx & 0xFFFF) | ((dst_bidx & 0xFFFF) << 16)
    w[5] = (src_bcnt - 1) | (src_scale << 12) | (dst_scale << 16) | (skip << 20)
    if core in (0, 7):
        w[5] |= (dc_sel << 30) | (dc_sub << 31)
    w[6] = w6_extra
    if core == 0:
        w[6] |= (fft_size << 2) | (win_symm << 6) | (interf << 7) | (win_start << 12) | (bfly << 22)
    if core == 1:
        w[6] |= (guard << 12) | (div << 15)
    if core in (0, 7) and cmult == 2:
        w[6] |= (dft_inc & 0xF) << 2
    w[7] = shift | (wrap << 28)
    if core == 1:
        w[7] |= (avg << 12) | (nr << 14) | (nl << 20) | (cfar_out << 26)
    if core in (0, 7) and cmult in (1, 2):
        w[7] |= (cm_arg & 0x3FFF) << 12
    if core == 0 and out_mode:
        w[2] |= (0xFFF << 16) | (1 << 29)
        w[3] |= 1 << 19
        w[4] |= 1 << 19
    return [v & 0xFFFFFFFF for v in w]


def compress_words(decompress, sw, kw, **kw_args):
    extra = (decompress << 3) | (kw << 7) | (sw << 16) | (1 << 20) | (3 << 21)
    return pack(core=2, w6_extra=extra, **kw_args)


def main(argv):
    if len(argv) == 3 and argv[1] == "cases":
        import gen_cases
        return gen_cases.write_header(argv[2])
    if len(argv) == 3 and argv[1] == "tables":
        import gen_tables
        return gen_tables.write_tables(argv[2])
    if len(argv) == 3 and argv[1] == "check-tables":
        import gen_tables
        return gen_tables.check_tables(argv[2])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
