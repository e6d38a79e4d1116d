#!/usr/bin/env python3
"""Host files of the Doppler unit test program (velocityunittest).

    velocitygen.py write <dir>    writes rangeFFT_data_final2.bin and detMatrixRef.bin into <dir>
    velocitygen.py check <dir>    exit status 1 unless the files in <dir> are what write produces
    velocitygen.py benches <dir> <out>
                                  altered copies of the files in <dir> for the program's failure
                                  tests: <out>/damaged (3 reference points of frame 1 off by 100),
                                  <out>/threetx (a header with 3 transmitters), <out>/short (an
                                  input that ends inside frame 2)

The input cube comes from a scene: point targets seen by an FMCW radar
(textbook physics: beat frequency 2·S·R/c, phase 4π·R/λ advancing with the
radial velocity from chirp to chirp, phase π·m·sin(azimuth) across virtual
antennas m at half-wavelength spacing, transmitters taking turns chirp by
chirp), sampled as real 16-bit ADC samples with seeded noise, and turned into
range spectra by a Hann-windowed DFT in double precision.

The reference detection matrix is what the accelerator computes from that
cube with the Doppler unit's own parameter sets, taken from the bit-exact
reference of the accelerator's arithmetic (tools/hwaref): exact mathematics
differs from it by more than the program's tolerance at large peaks.
"""
import cmath
import math
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hwaref"))
import hwaref  # noqa: E402

INPUT = "rangeFFT_data_final2.bin"
REFERENCE = "detMatrixRef.bin"

# The radar: 2 transmitters, 3 receivers, 64 samples per chirp (64 range
# bins), 128 chirp loops per frame, two frames.
TX, RX, BINS, CHIRPS, FRAMES = 2, 3, 64, 128, 2
SAMPLE_RATE = 10e6          # Hz
SLOPE = 50e12               # Hz per second
CHIRP_PERIOD = 40e-6        # s, one transmitter's chirp
FRAME_PERIOD = 50e-3        # s
START_FREQ = 60e9           # Hz
C = 299792458.0
NOISE_SIGMA = 3.0
SEED = 11

# Targets: (range bin below BINS / 2: real sampling, Doppler bin, azimuth in
# degrees, amplitude in ADC counts).
TARGETS = [(10, 20, 15.0, 400.0), (23, -37, -30.0, 250.0), (28, 0, 0.0, 150.0)]

# The program's EDMA and accelerator plan, as its configuration gives it.
TRIG_PING, TRIG_PONG = 0, 1
WIN_OFFSET = 0
PARAM_START = 0


def scene():
    lam = C / START_FREQ
    loop = TX * CHIRP_PERIOD
    out = []
    for rbin, dbin, az, amp in TARGETS:
        r0 = rbin * SAMPLE_RATE * C / (2 * SLOPE * BINS)
        v = dbin * lam / (2 * loop * CHIRPS)
        out.append((r0, v, math.radians(az), amp))
    return out


def adc_chirp(targets, t0, tx, rng):
    """Real samples of every receiver for the chirp of transmitter tx starting at t0."""
    rows = []
    for rx in range(RX):
        m = tx * RX + rx  # virtual antenna at m half wavelengths
        row = []
        for n in range(BINS):
            tn = n / SAMPLE_RATE
            s = 0.0
            for r0, v, az, amp in targets:
                tau = 2 * (r0 + v * (t0 + tn)) / C
                turns = SLOPE * tau * tn + START_FREQ * tau
                turns -= math.floor(turns)
                s += amp * math.cos(2 * math.pi * (turns + 0.5 * m * math.sin(az)))
            s += rng.gauss(0.0, NOISE_SIGMA)
            row.append(max(-32768, min(32767, int(round(s)))))
        rows.append(row)
    return rows


WINDOW = [0.5 * (1 - math.cos(2 * math.pi * n / (BINS - 1))) for n in range(BINS)]
TWIDDLE = [cmath.exp(-2j * math.pi * i / BINS) for i in range(BINS)]


def range_spectrum(x):
    """Hann-windowed DFT of one chirp's samples, rounded to 16 bits."""
    xw = [WINDOW[n] * x[n] for n in range(BINS)]
    out = []
    for k in range(BINS):
        acc = sum(xw[n] * TWIDDLE[(k * n) % BINS] for n in range(BINS))
        out.append((max(-32768, min(32767, int(round(acc.imag)))), max(-32768, min(32767, int(round(acc.real))))))
    return out


def cubes():
    """Per frame: cube[chirp][virtual antenna][range bin] = (imag, real)."""
    rng = random.Random(SEED)
    targets = scene()
    frames = []
    for f in range(FRAMES):
        cube = []
        for c in range(CHIRPS):
            loop = []
            for tx in range(TX):
                t0 = f * FRAME_PERIOD + (c * TX + tx) * CHIRP_PERIOD
                for row in adc_chirp(targets, t0, tx, rng):
                    loop.append(range_spectrum(row))
            cube.append(loop)
        frames.append(cube)
    return frames


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def hann_window(length, count, q=17):
    """The window mathUtils_genWindow makes (type 0), computed as it does."""
    one = 1 << q
    phi = f32(6.2831853071794 / f32(float(length - 1)))
    out = []
    for i in range(count):
        v = (0.5 * one) * (1.0 - math.cos(f32(phi * f32(float(i))))) + 0.5
        c = int(v) if v > 0 else 0
        out.append(one - 1 if c >= one else c)
    return out


def doppler_sets(v, n, log2n):
    """The Doppler unit's eight parameter sets (32-bit Doppler spectra)."""
    s = 8
    banks = [0x0000, 0x4000, 0x8000, 0xC000]
    sets = []
    for k in range(8):
        half = k // 4
        in_bank, fft_bank = banks[2 * half], banks[2 * half + 1]
        second = k % 2
        if k % 4 < 2:
            sets.append(hwaref.pack(
                trigger=3 if second == 0 else 0, dma_src=TRIG_PING if half == 0 else TRIG_PONG, core=0,
                fft_en=1, fft_size=log2n, window_en=1 if log2n >= 5 else 0, win_start=WIN_OFFSET, win_symm=1,
                src=in_bank + 4 * second, src_acnt=CHIRPS, src_aidx=v * 8, src_bcnt=v, src_bidx=8,
                src_real=0, src_w32=0, src_sign=1, src_scale=8,
                dst=fft_bank + second * v * n * s, dst_acnt=n, dst_aidx=v * s, dst_bidx=s,
                dst_real=0, dst_w32=1, dst_sign=1, dst_scale=8))
        else:
            sets.append(hwaref.pack(
                trigger=0, core=0, fft_en=0, maglog=2, out_mode=3,
                src=fft_bank + second * v * n * s, src_acnt=v, src_aidx=s, src_bcnt=n, src_bidx=v * s,
                src_real=0, src_w32=1, src_sign=1, src_scale=0,
                dst=in_bank + second * n * 8, dst_acnt=1, dst_aidx=8, dst_bidx=8,
                dst_real=0, dst_w32=1, dst_sign=0, dst_scale=8))
    return sets


def reference(frames):
    v = TX * RX
    log2n = max(1, (CHIRPS - 1).bit_length())
    n = 1 << log2n
    acc = hwaref.Accel()
    window = hann_window(CHIRPS, (CHIRPS + 1) // 2)
    acc.window[WIN_OFFSET:WIN_OFFSET + len(window)] = window
    acc.regs[hwaref.REG8] = 0xFFFFFF  # interference threshold; sum divider 0
    sets = doppler_sets(v, n, log2n)
    out = []
    for cube in frames:
        matrix = [[0] * n for _ in range(BINS)]
        for pair in range(BINS // 2):
            half = pair % 2
            r0 = 2 * pair
            bank = 0x8000 * half
            # The input channel: two range bins of every chirp and antenna, 8 bytes each.
            for c in range(CHIRPS):
                for a in range(v):
                    for j in range(2):
                        im, re = cube[c][a][r0 + j]
                        acc.mem[bank + (c * v + a) * 8 + 4 * j:bank + (c * v + a) * 8 + 4 * j + 4] = \
                            struct.pack("<hh", im, re)
            for k in range(4 * half, 4 * half + 4):
                acc.run_set(PARAM_START + k, sets[k])
            for j in range(2):
                for d in range(n):
                    addr = bank + j * n * 8 + d * 8 + 4  # the real word of each sum record
                    matrix[r0 + j][d] = struct.unpack_from("<I", acc.mem, addr)[0]
        out.append(matrix)
    return out


def files():
    frames = cubes()
    data = bytearray(struct.pack("<5H", TX, RX, BINS, CHIRPS, FRAMES))
    for cube in frames:
        for loop in cube:
            for row in loop:
                for im, re in row:
                    data += struct.pack("<hh", im, re)
    ref = bytearray()
    matrices = reference(frames)
    # Where the physics puts the targets: each target's range row peaks at its Doppler bin.
    n = len(matrices[0][0])
    for matrix in matrices:
        for rbin, dbin, _, _ in TARGETS:
            row = matrix[rbin]
            assert row.index(max(row)) == dbin % n, (rbin, dbin, row.index(max(row)))
    for matrix in matrices:
        for row in matrix:
            ref += struct.pack("<%dI" % len(row), *row)
    return {INPUT: bytes(data), REFERENCE: bytes(ref)}


def benches(src, out):
    data = open(os.path.join(src, INPUT), "rb").read()
    ref = bytearray(open(os.path.join(src, REFERENCE), "rb").read())
    tx, rx, bins, chirps, frames = struct.unpack_from("<5H", data)
    n = 1 << max(1, (chirps - 1).bit_length())
    for r, d in ((3, 7), (10, 20), (40, n - 6)):
        index = r * n + d
        value = struct.unpack_from("<I", ref, 4 * index)[0]
        struct.pack_into("<I", ref, 4 * index, value + 100)
    cube = tx * rx * bins * chirps * 4
    made = {
        "damaged": {REFERENCE: bytes(ref)},
        "threetx": {INPUT: struct.pack("<H", 3) + data[2:]},
        "short": {INPUT: data[:10 + cube + cube // 2]},
    }
    for bench, content in made.items():
        os.makedirs(os.path.join(out, bench), exist_ok=True)
        for name, blob in content.items():
            with open(os.path.join(out, bench, name), "wb") as f:
                f.write(blob)
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "benches":
        return benches(argv[2], argv[3])
    if len(argv) != 3 or argv[1] not in ("write", "check"):
        sys.stderr.write(__doc__)
        return 2
    made = files()
    if argv[1] == "write":
        os.makedirs(argv[2], exist_ok=True)
        for name, content in made.items():
            with open(os.path.join(argv[2], name), "wb") as f:
                f.write(content)
        return 0
    stale = []
    for name, content in made.items():
        path = os.path.join(argv[2], name)
        if not os.path.exists(path) or open(path, "rb").read() != content:
            stale.append(name)
    if stale:
        sys.stderr.write("out of date (run velocitygen.py write %s): %s\n" % (argv[2], ", ".join(stale)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
