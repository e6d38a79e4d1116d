// kit_training: trains the target and gesture classifiers on synthetic
// data, writes their weight tables into the classifier libraries, writes the
// algorithm demonstrations' test-bench files with references from the
// float32 reference (reference.h), the golden vectors of the classifier
// tests, and the results section of README.md.
//
//   kit_training [repository root]      (default: the current directory)
//
// Single-threaded with fixed seeds: the same host and compiler give the same
// files byte for byte.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"
#include "gestures.h"
#include "microdoppler.h"
#include "nets.h"
#include "reference.h"

namespace training {

bool writeText(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

std::string readText(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string floatLiteral(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.9g", static_cast<double>(v));
    std::string s(buf);
    if (s.find_first_of(".e") == std::string::npos) {
        s += ".0";
    }
    return s + "f";
}

}  // namespace training

using namespace training;

namespace {

constexpr uint64_t kSeed = 0x5EED2026ull;
constexpr int kTrackFrames = 45;
constexpr int kWindowOffsets[] = {0, 5, 10, 15};
constexpr int kTracksPerClass = 1200;
constexpr int kPerformers = 60;
constexpr int kRepetitions = 10;

std::string gRoot;
bool gFailed = false;

void save(const BinFile &f, const std::string &rel)
{
    if (!f.save(gRoot + "/" + rel)) {
        std::fprintf(stderr, "cannot write %s\n", rel.c_str());
        gFailed = true;
    }
}

void saveText(const std::string &rel, const std::string &text)
{
    if (!writeText(gRoot + "/" + rel, text)) {
        std::fprintf(stderr, "cannot write %s\n", rel.c_str());
        gFailed = true;
    }
}

std::string floatArray(const std::string &decl, const float *v, size_t n, const char *indent = "")
{
    std::string s = std::string(indent) + decl + " = {";
    for (size_t i = 0; i < n; i++) {
        s += (i % 8 == 0) ? std::string("\n    ") + indent : std::string(" ");
        s += floatLiteral(v[i]) + ",";
    }
    return s + "\n" + indent + "};\n";
}

// "{ v, v, ... }," for an initialiser list.
std::string floatList(const float *v, size_t n)
{
    std::string s = "    {";
    for (size_t i = 0; i < n; i++) {
        s += (i % 8 == 0) ? std::string("\n        ") : std::string(" ");
        s += floatLiteral(v[i]) + ",";
    }
    return s + "\n    },\n";
}

// Split of scenario i among training (0), validation (1) and test (2).
int splitOf(size_t i, size_t n)
{
    const size_t r = (i * 20) / n;  // i runs through both classes interleaved
    (void)r;
    const size_t k = i % 20;
    return (k < 14) ? 0 : ((k < 16) ? 1 : 2);
}

struct Scores {
    std::vector<std::vector<int>> confusion;
    size_t correct = 0, total = 0;
    float minLogit = 1e30f, maxLogit = -1e30f;
};

std::string confusionTable(const Scores &s, const std::vector<std::string> &names)
{
    std::string t = "| true \\ predicted |";
    for (const auto &n : names) {
        t += " " + n + " |";
    }
    t += "\n|---|";
    for (size_t i = 0; i < names.size(); i++) {
        t += "---:|";
    }
    t += "\n";
    for (size_t r = 0; r < names.size(); r++) {
        t += "| " + names[r] + " |";
        for (size_t c = 0; c < names.size(); c++) {
            t += " " + std::to_string(s.confusion[r][c]) + " |";
        }
        t += "\n";
    }
    return t;
}

std::string percent(size_t a, size_t b)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.2f %%", 100.0 * static_cast<double>(a) / static_cast<double>(b));
    return buf;
}

std::string fmt(const char *f, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), f, v);
    return buf;
}

// ---- target classifier ------------------------------------------------------

struct TargetData {
    Dataset split[3];
    size_t tracks[3] = {};
};

TargetData makeTargetData(Rng &rng)
{
    TargetData d;
    for (int i = 0; i < 2 * kTracksPerClass; i++) {
        Rng trackRng(rng.fork());
        const int label = i % 2;
        const TargetTrack track = makeTargetTrack(trackRng, label, kTrackFrames);
        const int s = splitOf(static_cast<size_t>(i / 2), kTracksPerClass);
        d.tracks[s]++;
        for (int off : kWindowOffsets) {
            std::vector<float> x;
            for (int f = off; f < off + ref::kTFrames; f++) {
                x.insert(x.end(), track.frames[static_cast<size_t>(f)].begin(), track.frames[static_cast<size_t>(f)].end());
            }
            d.split[s].x.push_back(std::move(x));
            d.split[s].y.push_back(label);
        }
    }
    return d;
}

Scores scoreTarget(const ref::TargetWeights &w, const Dataset &d)
{
    Scores s;
    s.confusion.assign(2, std::vector<int>(2, 0));
    for (size_t i = 0; i < d.x.size(); i++) {
        float logits[2], probs[2];
        ref::targetForward(w, d.x[i].data(), logits, probs);
        const int pred = (probs[1] > probs[0]) ? 1 : 0;
        s.confusion[static_cast<size_t>(d.y[i])][static_cast<size_t>(pred)]++;
        s.correct += (pred == d.y[i]) ? 1u : 0u;
        s.total++;
        for (float l : logits) {
            s.minLogit = std::min(s.minLogit, l);
            s.maxLogit = std::max(s.maxLogit, l);
        }
    }
    return s;
}

std::string targetWeightsInc(const ref::TargetWeights &w)
{
    std::string s = "/* Target classifier weights, generated by tools/training (kit_training); do not edit. */\n";
    s += floatArray("static const float conv1_wt[16 * 3 * 4]", w.conv1_wt, std::size(w.conv1_wt));
    s += floatArray("static const float conv1_bias[16]", w.conv1_bias, 16);
    s += floatArray("static const float gamma1[16]", w.gamma1, 16);
    s += floatArray("static const float beta1[16]", w.beta1, 16);
    s += floatArray("static const float conv2_wt[32 * 3 * 16]", w.conv2_wt, std::size(w.conv2_wt));
    s += floatArray("static const float conv2_bias[32]", w.conv2_bias, 32);
    s += floatArray("static const float gamma2[32]", w.gamma2, 32);
    s += floatArray("static const float beta2[32]", w.beta2, 32);
    s += floatArray("static const float dense_wt[2 * 32]", w.dense_wt, 64);
    s += floatArray("static const float dense_bias[2]", w.dense_bias, 2);
    return s;
}

// ---- gesture classifier -----------------------------------------------------

struct GestureData {
    Dataset split[3];
    size_t performers[3] = {};
    std::vector<Performer> testPerformers;
};

std::vector<float> gestureObservation(const std::vector<GestureFrame> &frames)
{
    using S = GestureSetup;
    const ref::RangeDopplerConfig cfg{S::kNumRangeBins, S::kNumDopplerBins, S::kMinRangeBins, S::kMaxRangeBins,
                                      S::kMinDopplerBins, S::kMaxDopplerBins, S::kHistoryFrames};
    ref::RangeDopplerFeatures fx(cfg);
    float out[16] = {};
    std::vector<float> x;
    for (size_t f = 0; f < frames.size(); f++) {
        fx.frame(frames[f].matrix, frames[f].cells, frames[f].elev, frames[f].azim, static_cast<uint16_t>(f), out);
        for (int k : kGestureFeatureSelection) {
            x.push_back(out[k]);
        }
    }
    return x;
}

GestureData makeGestureData(Rng &rng)
{
    GestureData d;
    for (int p = 0; p < kPerformers; p++) {
        Rng prng(rng.fork());
        const Performer perf = makePerformer(prng);
        const int s = (p % 10 < 7) ? 0 : ((p % 10 < 8) ? 1 : 2);
        d.performers[s]++;
        if (s == 2) {
            d.testPerformers.push_back(perf);
        }
        for (int r = 0; r < kRepetitions; r++) {
            for (int g = 0; g < kNumGestures; g++) {
                d.split[s].x.push_back(gestureObservation(makeGesture(prng, perf, g)));
                d.split[s].y.push_back(g);
            }
        }
    }
    return d;
}

Scores scoreGesture(const ref::GestureWeights &w, const Dataset &d)
{
    Scores s;
    s.confusion.assign(kNumGestures, std::vector<int>(kNumGestures, 0));
    for (size_t i = 0; i < d.x.size(); i++) {
        float scores[8], probs[8];
        ref::gestureForward(w, d.x[i].data(), scores, probs);
        const int pred = static_cast<int>(std::max_element(probs, probs + 8) - probs);
        s.confusion[static_cast<size_t>(d.y[i])][static_cast<size_t>(pred)]++;
        s.correct += (pred == d.y[i]) ? 1u : 0u;
        s.total++;
        for (float l : scores) {
            s.minLogit = std::min(s.minLogit, l);
            s.maxLogit = std::max(s.maxLogit, l);
        }
    }
    return s;
}

std::string gestureWeightsInc(const ref::GestureWeights &w)
{
    std::string s = "/* Gesture classifier weights, generated by tools/training (kit_training); do not edit. */\n";
    s += floatArray("static const float dense_wt_1[20 * 45]", w.dense_wt_1, std::size(w.dense_wt_1));
    s += floatArray("static const float dense_bias_1[20]", w.dense_bias_1, 20);
    s += floatArray("static const float dense_wt_2[40 * 20]", w.dense_wt_2, std::size(w.dense_wt_2));
    s += floatArray("static const float dense_bias_2[40]", w.dense_bias_2, 40);
    s += floatArray("static const float dense_wt_3[8 * 40]", w.dense_wt_3, std::size(w.dense_wt_3));
    s += floatArray("static const float dense_bias_3[8]", w.dense_bias_3, 8);
    return s;
}

// ---- test benches -------------------------------------------------------------

constexpr int kTargetBenchObservations = 100;
constexpr int kGestureBenchObservations = 96;
constexpr int kGoldenCount = 6;

void targetBench(const ref::TargetWeights &w, const Dataset &test)
{
    BinFile cfg, in, refOut;
    cfg.u32(kTargetBenchObservations);
    cfg.i32(ref::kTFrames);
    cfg.i32(ref::kTFeatures);
    cfg.i32(ref::kTClasses);
    std::string golden = "// Golden vectors of the target classifier: inputs from its test bench and the\n"
                         "// float32 reference's logits and probabilities. Generated by tools/training.\n";
    golden += "constexpr int kTargetGoldenCount = " + std::to_string(kGoldenCount) + ";\n";
    std::string gIn, gLogit, gProb;
    // Observations of both classes, alternating, spread over the test set.
    const size_t stride = test.x.size() / kTargetBenchObservations;
    for (int i = 0; i < kTargetBenchObservations; i++) {
        const std::vector<float> &x = test.x[static_cast<size_t>(i) * stride];
        float logits[2], probs[2];
        ref::targetForward(w, x.data(), logits, probs);
        in.f32s(x.data(), x.size());
        refOut.f32s(probs, 2);
        if (i < kGoldenCount) {
            gIn += floatList(x.data(), x.size());
            gLogit += floatList(logits, 2);
            gProb += floatList(probs, 2);
        }
    }
    save(cfg, "examples/data/targetsorter/fileCfgIn_2layers.bin");
    save(in, "examples/data/targetsorter/fileFeatIn_2layers.bin");
    save(refOut, "examples/data/targetsorter/filePredRef_2layers.bin");
    golden += "const float kTargetGoldenInput[kTargetGoldenCount][120] = {\n" + gIn + "};\n";
    golden += "const float kTargetGoldenLogits[kTargetGoldenCount][2] = {\n" + gLogit + "};\n";
    golden += "const float kTargetGoldenProbs[kTargetGoldenCount][2] = {\n" + gProb + "};\n";
    saveText("tests/classifier/target_golden.inc", golden);
}

void gestureBench(const ref::GestureWeights &w, const Dataset &test)
{
    BinFile cfg, in, refOut;
    cfg.u32(kGestureBenchObservations);
    cfg.i32(GestureSetup::kFrames);
    cfg.i32(6);
    cfg.i32(kNumGestures);
    std::string golden = "// Golden vectors of the gesture classifier: observations (15 frames x 6\n"
                         "// features) from its test bench and the float32 reference's scores and\n"
                         "// probabilities. Generated by tools/training.\n";
    golden += "constexpr int kGestureGoldenCount = " + std::to_string(kGoldenCount) + ";\n";
    std::string gIn, gScore, gProb;
    const size_t stride = test.x.size() / kGestureBenchObservations;
    for (int i = 0; i < kGestureBenchObservations; i++) {
        const std::vector<float> &x = test.x[static_cast<size_t>(i) * stride];
        float scores[8], probs[8];
        ref::gestureForward(w, x.data(), scores, probs);
        in.f32s(x.data(), x.size());
        refOut.f32s(probs, 8);
        if (i < kGoldenCount) {
            gIn += floatList(x.data(), x.size());
            gScore += floatList(scores, 8);
            gProb += floatList(probs, 8);
        }
    }
    save(cfg, "examples/data/gesturesorter/fileCfgIn.bin");
    save(in, "examples/data/gesturesorter/fileFeatIn.bin");
    save(refOut, "examples/data/gesturesorter/filePredRef.bin");
    golden += "const float kGestureGoldenInput[kGestureGoldenCount][90] = {\n" + gIn + "};\n";
    golden += "const float kGestureGoldenScores[kGestureGoldenCount][8] = {\n" + gScore + "};\n";
    golden += "const float kGestureGoldenProbs[kGestureGoldenCount][8] = {\n" + gProb + "};\n";
    saveText("tests/classifier/gesture_golden.inc", golden);
}

// A spectrum of one of several kinds.
std::vector<float> makeSpectrum(Rng &rng, uint32_t n, int kind)
{
    std::vector<float> s(n, 0.0f);
    switch (kind) {
    case 0: {  // a few peaks over a floor
        const int peaks = 1 + static_cast<int>(rng.below(3));
        const double floor = rng.uniform(0.0, 0.05);
        for (uint32_t i = 0; i < n; i++) {
            s[i] = static_cast<float>(floor * rng.uniform(0.5, 1.5));
        }
        for (int p = 0; p < peaks; p++) {
            const double c = rng.uniform(0.0, n - 1.0), w = rng.uniform(0.5, n / 8.0 + 1.0), a = rng.uniform(0.2, 1.0);
            for (uint32_t i = 0; i < n; i++) {
                s[i] += static_cast<float>(a * std::exp(-0.5 * (i - c) * (i - c) / (w * w)));
            }
        }
        break;
    }
    case 1: {  // a centred, normalised-looking spectrum: body and a limb tail
        for (uint32_t i = 0; i < n; i++) {
            const double x = (static_cast<double>(i) - n / 2.0) / (n / 16.0 + 1.0);
            s[i] = static_cast<float>(std::exp(-0.5 * x * x) + 0.3 * std::exp(-std::fabs(x - 2.0)) + rng.uniform(0.0, 0.1));
        }
        break;
    }
    case 2:  // all the power in one bin
        s[rng.below(n)] = static_cast<float>(rng.uniform(0.5, 10.0));
        break;
    case 3:  // flat
        std::fill(s.begin(), s.end(), static_cast<float>(rng.uniform(0.1, 2.0)));
        break;
    default:  // random positive values with some zeros
        for (uint32_t i = 0; i < n; i++) {
            s[i] = (rng.uniform() < 0.2) ? 0.0f : static_cast<float>(rng.uniform(0.0, 100.0));
        }
        break;
    }
    return s;
}

std::string spectrumBench(Rng &rng)
{
    static const uint32_t sizes[] = {64, 128, 32, 256, 100, 63, 512, 1024, 16, 2, 64, 65};
    static const float steps[] = {0.1f, 0.05f, 1.0f, 0.25f, 0.08f};
    static const float thr[][2] = {{10, 90}, {5, 95}, {0, 100}, {25, 75}, {0, 50}, {50, 100}, {20, 80}};
    constexpr int kTests = 48;
    BinFile cfg, in, refOut;
    cfg.u32(kTests);
    std::string golden = "// Golden vectors of the spectrum feature extraction: configurations,\n"
                         "// spectra and the float32 reference's six features (after rotation, the\n"
                         "// rotated spectrum's first and last value). Generated by tools/training.\n";
    std::string gCfg, gSpec, gOut;
    int goldenCount = 0;
    uint32_t goldenSpecLen = 0;
    int retries = 0;
    for (int t = 0; t < kTests; t++) {
        ref::SpectrumConfig c{};
        std::vector<float> spec, rotated;
        float out[6];
        double margin = 0.0;
        do {
            c.numFreqBins = (t == 1) ? 1024u : sizes[rng.below(std::size(sizes))];  // test 1: the largest spectrum
            c.freqStep = steps[rng.below(std::size(steps))];
            const auto &th = thr[rng.below(std::size(thr))];
            c.low = th[0];
            c.up = th[1];
            c.shiftMode = static_cast<uint32_t>(t % 3);
            spec = makeSpectrum(rng, c.numFreqBins, (t == 7) ? -1 : t % 5);
            if (t == 7) {
                std::fill(spec.begin(), spec.end(), 0.0f);  // no power at all
            }
            rotated = spec;
            ref::spectrumFeatures(c, rotated, out, &margin);
            retries += (margin < 1e-4) ? 1 : 0;
        } while (margin < 1e-4);
        cfg.u32(c.numFreqBins);
        cfg.f32(c.freqStep);
        cfg.f32(c.low);
        cfg.f32(c.up);
        cfg.u32(c.shiftMode);
        in.f32s(spec.data(), spec.size());
        refOut.f32s(out, 6);
        if (c.numFreqBins <= 128 && goldenCount < 8) {
            gCfg += "    {" + std::to_string(c.numFreqBins) + "u, " + floatLiteral(c.freqStep) + ", " + floatLiteral(c.low) + ", " +
                    floatLiteral(c.up) + ", " + std::to_string(c.shiftMode) + "u, " + std::to_string(goldenSpecLen) + "u},\n";
            gSpec += "    // case " + std::to_string(goldenCount) + "\n";
            for (size_t i = 0; i < spec.size(); i++) {
                gSpec += ((i % 8 == 0) ? "    " : " ") + floatLiteral(spec[i]) + ((i % 8 == 7 || i + 1 == spec.size()) ? ",\n" : ",");
            }
            goldenSpecLen += c.numFreqBins;
            const float extra[8] = {out[0], out[1], out[2], out[3], out[4], out[5], rotated.front(), rotated.back()};
            gOut += floatList(extra, 8);
            goldenCount++;
        }
    }
    save(cfg, "examples/data/spectralfeatures/fileCfgIn.bin");
    save(in, "examples/data/spectralfeatures/fileSpecIn.bin");
    save(refOut, "examples/data/spectralfeatures/fileFeatRef.bin");
    golden += "struct SpectrumGoldenCase {\n    uint32_t numFreqBins;\n    float freqStep, low, up;\n    uint32_t shiftMode, specOffset;\n};\n";
    golden += "constexpr int kSpectrumGoldenCount = " + std::to_string(goldenCount) + ";\n";
    golden += "const SpectrumGoldenCase kSpectrumGoldenCases[kSpectrumGoldenCount] = {\n" + gCfg + "};\n";
    golden += "const float kSpectrumGoldenSpectra[" + std::to_string(goldenSpecLen) + "] = {\n" + gSpec + "};\n";
    golden += "// fLow, fUp, bwPwr, meanFreq, medFreq, sEntropy, spectrum[0] and spectrum[N-1] after the rotation\n";
    golden += "const float kSpectrumGoldenOutputs[kSpectrumGoldenCount][8] = {\n" + gOut + "};\n";
    saveText("tests/featextract/spectrum_golden.inc", golden);
    return "spectrum test bench: " + std::to_string(kTests) + " tests (" + std::to_string(retries) +
           " drawings near a decision edge redrawn)";
}

void rangeDopplerBench(Rng &rng, const std::vector<Performer> &performers)
{
    using S = GestureSetup;
    constexpr int kBenchFrames = 100;
    BinFile spec, mats, cells, angles, refOut;
    for (uint16_t v : {S::kHistoryFrames, S::kPoints, S::kAngleFftSize, S::kAngleFftSize, S::kNumRangeBins, S::kNumDopplerBins,
                       S::kMaxRangeBins, S::kMinRangeBins}) {
        spec.u16(v);
    }
    const ref::RangeDopplerConfig cfg{S::kNumRangeBins, S::kNumDopplerBins, S::kMinRangeBins, S::kMaxRangeBins,
                                      S::kMinDopplerBins, S::kMaxDopplerBins, S::kHistoryFrames};
    ref::RangeDopplerFeatures fx(cfg);
    float out[16] = {};
    std::vector<GestureFrame> stream;
    for (int g = 0; static_cast<int>(stream.size()) < kBenchFrames; g++) {
        const auto frames = makeGesture(rng, performers[static_cast<size_t>(g) % performers.size()], g % kNumGestures);
        stream.insert(stream.end(), frames.begin(), frames.end());
    }
    for (int f = 0; f < kBenchFrames; f++) {
        const GestureFrame &fr = stream[static_cast<size_t>(f)];
        for (uint32_t v : fr.matrix) {
            mats.u32(v);
        }
        for (uint32_t v : fr.cells) {
            cells.u32(v);
        }
        for (int16_t v : fr.elev) {
            angles.i16(v);
        }
        for (int16_t v : fr.azim) {
            angles.i16(v);
        }
        fx.frame(fr.matrix, fr.cells, fr.elev, fr.azim, static_cast<uint16_t>(f), out);
        refOut.f32s(out, 16);
    }
    save(spec, "examples/data/rangevelocityfeatures/basicSpec.bin");
    save(mats, "examples/data/rangevelocityfeatures/detmatrices.bin");
    save(cells, "examples/data/rangevelocityfeatures/maxDetmatrix.bin");
    save(angles, "examples/data/rangevelocityfeatures/elev_azim_indices.bin");
    save(refOut, "examples/data/rangevelocityfeatures/featOutputRef.bin");
}

}  // namespace

int main(int argc, char **argv)
{
    gRoot = (argc > 1) ? argv[1] : ".";
    Rng master(kSeed);
    Rng targetRng(master.fork()), gestureRng(master.fork()), benchRng(master.fork());

    std::fprintf(stderr, "target classifier: generating tracks...\n");
    TargetData td = makeTargetData(targetRng);
    std::fprintf(stderr, "target classifier: training on %zu windows...\n", td.split[0].x.size());
    TrainLog tlog;
    const ref::TargetWeights tw = trainTarget(td.split[0], td.split[1], targetRng, &tlog);
    const Scores ts = scoreTarget(tw, td.split[2]);
    const Scores tsTrain = scoreTarget(tw, td.split[0]);
    std::fprintf(stderr, "target classifier: held-out accuracy %s\n", percent(ts.correct, ts.total).c_str());

    std::fprintf(stderr, "gesture classifier: generating performances...\n");
    GestureData gd = makeGestureData(gestureRng);
    std::fprintf(stderr, "gesture classifier: training on %zu observations...\n", gd.split[0].x.size());
    TrainLog glog;
    const ref::GestureWeights gw = trainGesture(gd.split[0], gd.split[1], gestureRng, &glog);
    const Scores gs = scoreGesture(gw, gd.split[2]);
    const Scores gsTrain = scoreGesture(gw, gd.split[0]);
    std::fprintf(stderr, "gesture classifier: held-out accuracy %s\n", percent(gs.correct, gs.total).c_str());

    saveText("source/alg/classifier/target/classifier_weights.inc", targetWeightsInc(tw));
    saveText("source/alg/classifier/gesture/classifier_weights.inc", gestureWeightsInc(gw));
    targetBench(tw, td.split[2]);
    gestureBench(gw, gd.split[2]);
    const std::string specNote = spectrumBench(benchRng);
    rangeDopplerBench(benchRng, gd.testPerformers);

    // Results section of the README.
    std::string r;
    r += "### Target classifier\n\n";
    r += "Tracks: " + std::to_string(2 * kTracksPerClass) + " (half people, half rigid movers) of " + std::to_string(kTrackFrames) +
         " frames, each giving " + std::to_string(std::size(kWindowOffsets)) + " windows of 30 frames (offsets 0, 5, 10, 15). "
         "Whole tracks are split: " + std::to_string(td.tracks[0]) + " for training, " + std::to_string(td.tracks[1]) +
         " for validation (choice of epoch: " + std::to_string(tlog.bestEpoch) + " of 40), " + std::to_string(td.tracks[2]) +
         " held out for the test.\n\n";
    r += "Held-out accuracy through the float32 forward pass: **" + percent(ts.correct, ts.total) + "** (" +
         std::to_string(ts.correct) + " of " + std::to_string(ts.total) + " windows); training set " +
         percent(tsTrain.correct, tsTrain.total) + ". Logits on the test set lie in [" + fmt("%.2f", ts.minLogit) + ", " +
         fmt("%.2f", ts.maxLogit) + "].\n\n";
    r += confusionTable(ts, {"person", "rigid"}) + "\n";
    r += "### Gesture classifier\n\n";
    r += "Performers: " + std::to_string(kPerformers) + ", each performing every gesture " + std::to_string(kRepetitions) +
         " times. Whole performers are split: " + std::to_string(gd.performers[0]) + " for training, " +
         std::to_string(gd.performers[1]) + " for validation (choice of epoch: " + std::to_string(glog.bestEpoch) + " of 150), " +
         std::to_string(gd.performers[2]) + " held out for the test.\n\n";
    r += "Held-out accuracy through the float32 forward pass: **" + percent(gs.correct, gs.total) + "** (" +
         std::to_string(gs.correct) + " of " + std::to_string(gs.total) + " performances); training set " +
         percent(gsTrain.correct, gsTrain.total) + ". Scores on the test set lie in [" + fmt("%.2f", gs.minLogit) + ", " +
         fmt("%.2f", gs.maxLogit) + "].\n\n";
    std::vector<std::string> names(kGestureNames, kGestureNames + kNumGestures);
    r += confusionTable(gs, names) + "\n";
    r += "### Test benches\n\n";
    r += "targetsorter: " + std::to_string(kTargetBenchObservations) + " held-out windows; gesturesorter: " +
         std::to_string(kGestureBenchObservations) + " held-out performances; " + specNote +
         "; rangevelocityfeatures: 100 frames of held-out performers' gestures.\n";

    const std::string readmePath = gRoot + "/tools/training/README.md";
    std::string readme = readText(readmePath);
    const std::string begin = "<!-- results begin -->\n", end = "<!-- results end -->";
    const size_t b = readme.find(begin), e = readme.find(end);
    if (b == std::string::npos || e == std::string::npos || e < b) {
        std::fprintf(stderr, "README.md has no results markers\n%s", r.c_str());
        return 1;
    }
    readme.replace(b + begin.size(), e - b - begin.size(), r);
    saveText("tools/training/README.md", readme);
    std::fprintf(stderr, "%s", tlog.text.c_str());
    std::fprintf(stderr, "%s", glog.text.c_str());
    return gFailed ? 1 : 0;
}
