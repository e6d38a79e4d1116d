// Network training with Adam and minibatches.
#include "nets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace training {
namespace {

using Vec = std::vector<double>;

// Adam over one flat parameter vector.
struct Adam {
    // Both moment vectors start at zero with one slot per parameter; t counts the steps taken, for
    // bias correction.
    explicit Adam(size_t n) : m(n, 0.0), v(n, 0.0) {}
    // p and g must have the length given to the constructor. Each call advances t once, so it
    // should be called once per minibatch.
    void step(Vec &p, const Vec &g, double lr)
    {
        t++;
        const double b1 = 0.9, b2 = 0.999, eps = 1e-8;
        // These are the bias corrections for the zero-started moments. At t = 1, c1 = 0.1 and c2 =
        // 0.001, so m/c1 = g and v/c2 = g², and the first step moves each parameter by about lr
        // times the sign of its gradient.
        const double c1 = 1.0 - std::pow(b1, t), c2 = 1.0 - std::pow(b2, t);
        for (size_t i = 0; i < p.size(); i++) {
            m[i] = b1 * m[i] + (1.0 - b1) * g[i];
            v[i] = b2 * v[i] + (1.0 - b2) * g[i] * g[i];
            // eps keeps the step finite when a parameter's gradient has always been zero.
            p[i] -= lr * (m[i] / c1) / (std::sqrt(v[i] / c2) + eps);
        }
    }
    Vec m, v;
    int t = 0;
};

// Approximate softmax (1 + z/d)^d with the firmware's clamp, its
// probabilities and d log(e_i)/dz_i (0 where the clamp holds).
void approxSoftmax(const double *z, int n, double d, double lo, double hi, double *p, double *dlog)
{
    // e has 16 slots, so n must not exceed 16.
    double e[16], sum = 0.0;
    for (int i = 0; i < n; i++) {
        // The clamp keeps 1 + zc/d positive whenever lo > -d. For d = 16 and lo = -15 the smallest
        // base is 1/16, so every e is positive and sum cannot be zero.
        const double zc = std::clamp(z[i], lo, hi);
        e[i] = std::pow(1.0 + zc / d, d);
        sum += e[i];
        // The derivative of log((1 + z/d)^d) is 1/(1 + z/d). Outside the open clamp interval e no
        // longer depends on z, so the derivative is 0.
        dlog[i] = (z[i] > lo && z[i] < hi) ? 1.0 / (1.0 + zc / d) : 0.0;
    }
    for (int i = 0; i < n; i++) {
        p[i] = e[i] / sum;
    }
}

// Per-feature mean and standard deviation over all frames of a data set.
void standardisation(const Dataset &d, int features, Vec *mean, Vec *sd)
{
    // Each sample is a flat list of frames of `features` values each, so i % features is the
    // feature index.
    mean->assign(features, 0.0);
    sd->assign(features, 0.0);
    double count = 0.0;
    for (const auto &x : d.x) {
        for (size_t i = 0; i < x.size(); i++) {
            (*mean)[i % features] += x[i];
        }
        // count is the number of frames over all samples.
        count += static_cast<double>(x.size() / features);
    }
    for (double &m : *mean) {
        m /= count;
    }
    for (const auto &x : d.x) {
        for (size_t i = 0; i < x.size(); i++) {
            const double dv = x[i] - (*mean)[i % features];
            (*sd)[i % features] += dv * dv;
        }
    }
    for (double &s : *sd) {
        // This is the population standard deviation, floored at 1e-3 so that a constant feature
        // does not blow up the later division by sd.
        s = std::max(std::sqrt(s / count), 1e-3);
    }
}

// Cosine learning-rate schedule.
double rate(double lr0, int epoch, int epochs)
{
    const double kPi = 3.14159265358979323846;
    // The rate falls from lr0 at epoch 0 towards 0.05·lr0 at epochs. For epochs = 40 and epoch =
    // 20, cos(π/2) = 0, giving 0.525·lr0.
    return lr0 * (0.05 + 0.95 * 0.5 * (1.0 + std::cos(kPi * epoch / epochs)));
}

// ---- target network ---------------------------------------------------------

constexpr int T = ref::kTFrames, C0 = ref::kTFeatures, K = ref::kTKernel, F1 = ref::kTF1, F2 = ref::kTF2, NC = ref::kTClasses;
// The variance floor keeps s finite when every ReLU output is equal, for example all zero: s =
// 1/√1e-5 ≈ 316.
constexpr double kLnEps = 1e-5;
// An extra loss term of this times z² per logit keeps logits small, near the range where the
// approximate softmax tracks the real one.
constexpr double kTargetLogitPenalty = 2e-3;
// The decay applies only to the ranges listed in Net::decayed.
constexpr double kTargetWeightDecay = 1e-4;

// Parameter offsets.
constexpr size_t oW1 = 0, oB1 = oW1 + F1 * K * C0, oG1 = oB1 + F1, oBe1 = oG1 + F1, oW2 = oBe1 + F1, oB2 = oW2 + F2 * K * F1,
                 oG2 = oB2 + F2, oBe2 = oG2 + F2, oW3 = oBe2 + F2, oB3 = oW3 + NC * F2, kTargetParams = oB3 + NC;

// This holds one sample's forward values that targetBackward reads: the standardised input and
// pad, pre-ReLU conv outputs z, normalised xh, affine outputs y, inverse deviations s, pooled g,
// logits z, probabilities p and dlog.
struct TargetCache {
    double x[T * C0], pad[C0];
    double z1[T * F1], xh1[T * F1], y1[T * F1], s1;
    double z2[T * F2], xh2[T * F2], y2[T * F2], s2;
    double g[F2], z[NC], p[NC], dlog[NC];
};

// Causal convolution; frames before 0 take the pad value (nullptr: zero).
void convForward(const double *in, const double *pad, int cin, const double *w, const double *b, int cout, double *z)
{
    // Layouts are in[t·cin + c] and w[(f·K + k)·cin + c]. Output frame t reads input frames t-K+1
    // … t, with k = K-1 the current frame. For K = 3 and t = 0 the sources are -2, -1 and 0, so
    // two pad frames are used.
    for (int t = 0; t < T; t++) {
        for (int f = 0; f < cout; f++) {
            double acc = b[f];
            for (int k = 0; k < K; k++) {
                const int src = t + k - (K - 1);
                for (int c = 0; c < cin; c++) {
                    const double v = (src >= 0) ? in[src * cin + c] : (pad ? pad[c] : 0.0);
                    acc += v * w[(f * K + k) * cin + c];
                }
            }
            z[t * cout + f] = acc;
        }
    }
}

// This adds into dw and db, so those gradients build up across a minibatch. din is overwritten.
// Pad frames feed dw but get no din, because the pad is constant.
void convBackward(const double *in, const double *pad, int cin, const double *w, int cout, const double *dz, double *dw, double *db,
                  double *din)
{
    if (din) {
        std::fill(din, din + T * cin, 0.0);
    }
    for (int t = 0; t < T; t++) {
        for (int f = 0; f < cout; f++) {
            const double g = dz[t * cout + f];
            // Gradients are often exactly zero after the ReLU gate, so those outputs are skipped.
            if (g == 0.0) {
                continue;
            }
            db[f] += g;
            for (int k = 0; k < K; k++) {
                const int src = t + k - (K - 1);
                for (int c = 0; c < cin; c++) {
                    const double v = (src >= 0) ? in[src * cin + c] : (pad ? pad[c] : 0.0);
                    dw[(f * K + k) * cin + c] += g * v;
                    if (din && src >= 0) {
                        din[src * cin + c] += g * w[(f * K + k) * cin + c];
                    }
                }
            }
        }
    }
}

// ReLU then normalisation over the whole tensor.
void reluNormForward(const double *z, int ch, const double *gamma, const double *beta, double *xh, double *y, double *s)
{
    // The ReLU is applied inline. A single mean and variance are taken over all T·ch values, while
    // gamma and beta are per channel (i % ch).
    const int n = T * ch;
    double mean = 0.0;
    for (int i = 0; i < n; i++) {
        mean += std::max(z[i], 0.0);
    }
    mean /= n;
    double var = 0.0;
    for (int i = 0; i < n; i++) {
        const double d = std::max(z[i], 0.0) - mean;
        var += d * d;
    }
    var /= n;
    *s = 1.0 / std::sqrt(var + kLnEps);
    for (int i = 0; i < n; i++) {
        xh[i] = (std::max(z[i], 0.0) - mean) * *s;
        y[i] = xh[i] * gamma[i % ch] + beta[i % ch];
    }
}

// This works from cached xh and s: dz = s·(dxh − mean(dxh) − xh·mean(dxh·xh)), then gated by z >
// 0. dgamma and dbeta add up; dz is overwritten.
void reluNormBackward(const double *z, int ch, const double *xh, double s, const double *gamma, const double *dy, double *dgamma,
                      double *dbeta, double *dz)
{
    const int n = T * ch;
    double m1 = 0.0, m2 = 0.0;
    for (int i = 0; i < n; i++) {
        const double dxh = dy[i] * gamma[i % ch];
        dgamma[i % ch] += dy[i] * xh[i];
        dbeta[i % ch] += dy[i];
        m1 += dxh;
        m2 += dxh * xh[i];
    }
    m1 /= n;
    m2 /= n;
    for (int i = 0; i < n; i++) {
        const double dxh = dy[i] * gamma[i % ch];
        dz[i] = (z[i] > 0.0) ? s * (dxh - m1 - xh[i] * m2) : 0.0;
    }
}

void targetForwardD(const Vec &p, const Vec &mean, const Vec &sd, const std::vector<float> &x, TargetCache &c)
{
    for (int i = 0; i < T * C0; i++) {
        // x must hold T·C0 values, frame by frame.
        c.x[i] = (x[i] - mean[i % C0]) / sd[i % C0];
    }
    for (int i = 0; i < C0; i++) {
        // Padding with the standardised raw zero lets the later fold into conv1 weights, which
        // pads with raw zeros, give the same outputs.
        c.pad[i] = -mean[i] / sd[i];  // a raw zero, standardised
    }
    convForward(c.x, c.pad, C0, &p[oW1], &p[oB1], F1, c.z1);
    reluNormForward(c.z1, F1, &p[oG1], &p[oBe1], c.xh1, c.y1, &c.s1);
    convForward(c.y1, nullptr, F1, &p[oW2], &p[oB2], F2, c.z2);
    reluNormForward(c.z2, F2, &p[oG2], &p[oBe2], c.xh2, c.y2, &c.s2);
    // This is global average pooling over time, one value per channel.
    for (int f = 0; f < F2; f++) {
        double s = 0.0;
        for (int t = 0; t < T; t++) {
            s += c.y2[t * F2 + f];
        }
        c.g[f] = s / T;
    }
    for (int i = 0; i < NC; i++) {
        double acc = p[oB3 + i];
        for (int j = 0; j < F2; j++) {
            acc += p[oW3 + i * F2 + j] * c.g[j];
        }
        c.z[i] = acc;
    }
    // With d = 16 and lo = -15, the smallest base is 1/16.
    approxSoftmax(c.z, NC, 16.0, -15.0, 3072.0, c.p, c.dlog);
}

double targetBackward(const Vec &p, TargetCache &c, int label, Vec &g)
{
    double dz[NC];
    // The 1e-12 floor caps the per-sample loss at about 27.6.
    double loss = -std::log(std::max(c.p[label], 1e-12));
    for (int i = 0; i < NC; i++) {
        // d(−log p_label)/d(log e_i) = p_i − δ. Multiplying by dlog_i gives the logit gradient,
        // and 2λz is added for the penalty.
        dz[i] = -((i == label ? 1.0 : 0.0) - c.p[i]) * c.dlog[i] + 2.0 * kTargetLogitPenalty * c.z[i];
        loss += kTargetLogitPenalty * c.z[i] * c.z[i];
    }
    double dg[F2] = {};
    for (int i = 0; i < NC; i++) {
        g[oB3 + i] += dz[i];
        for (int j = 0; j < F2; j++) {
            g[oW3 + i * F2 + j] += dz[i] * c.g[j];
            dg[j] += dz[i] * p[oW3 + i * F2 + j];
        }
    }
    // These static buffers are reused between calls; each one is fully rewritten before it is
    // read.
    static double dy2[T * F2], dz2[T * F2], dy1[T * F1], dz1[T * F1];
    for (int t = 0; t < T; t++) {
        for (int f = 0; f < F2; f++) {
            // Mean pooling spreads each pooled gradient evenly, dg/T, over the T frames.
            dy2[t * F2 + f] = dg[f] / T;
        }
    }
    reluNormBackward(c.z2, F2, c.xh2, c.s2, &p[oG2], dy2, &g[oG2], &g[oBe2], dz2);
    convBackward(c.y1, nullptr, F1, &p[oW2], F2, dz2, &g[oW2], &g[oB2], dy1);
    reluNormBackward(c.z1, F1, c.xh1, c.s1, &p[oG1], dy1, &g[oG1], &g[oBe1], dz1);
    // No input gradient is needed at the first layer, so din is nullptr.
    convBackward(c.x, c.pad, C0, &p[oW1], F1, dz1, &g[oW1], &g[oB1], nullptr);
    return loss;
}

// ---- gesture network --------------------------------------------------------

constexpr int GI = ref::kGInputs, GH1 = ref::kGH1, GH2 = ref::kGH2, GC = ref::kGClasses;
constexpr double kGestureLogitPenalty = 1e-3;
constexpr double kGestureWeightDecay = 1e-4;
// Weights are row-major [out·in] per layer, and each layer's bias follows its weights.
constexpr size_t gW1 = 0, gB1 = gW1 + GH1 * GI, gW2 = gB1 + GH1, gB2 = gW2 + GH2 * GH1, gW3 = gB2 + GH2, gB3 = gW3 + GC * GH2,
                 kGestureParams = gB3 + GC;

struct GestureCache {
    double x[GI], h1[GH1], h2[GH2], z[GC], p[GC], dlog[GC];
};

// w is row-major: w[o·nIn + i].
void denseD(const double *in, int nIn, const double *w, const double *b, int nOut, bool relu, double *out)
{
    for (int o = 0; o < nOut; o++) {
        double acc = b[o];
        for (int i = 0; i < nIn; i++) {
            acc += w[o * nIn + i] * in[i];
        }
        out[o] = relu ? std::max(acc, 0.0) : acc;
    }
}

void gestureForwardD(const Vec &p, const Vec &mean, const Vec &sd, const std::vector<float> &x, GestureCache &c)
{
    for (int i = 0; i < GI; i++) {
        c.x[i] = (x[i] - mean[i]) / sd[i];
    }
    denseD(c.x, GI, &p[gW1], &p[gB1], GH1, true, c.h1);
    denseD(c.h1, GH1, &p[gW2], &p[gB2], GH2, true, c.h2);
    denseD(c.h2, GH2, &p[gW3], &p[gB3], GC, false, c.z);
    // With d = 1024 and a clamp of ±80, the base stays between 1 − 80/1024 and 1 + 80/1024.
    approxSoftmax(c.z, GC, 1024.0, -80.0, 80.0, c.p, c.dlog);
}

// The loss has the same form as the target network's. h1 and h2 are stored after the ReLU, so h >
// 0 marks an active unit, and only active units pass gradient back.
double gestureBackward(const Vec &p, GestureCache &c, int label, Vec &g)
{
    double dz[GC], dh2[GH2] = {}, dh1[GH1] = {};
    double loss = -std::log(std::max(c.p[label], 1e-12));
    for (int i = 0; i < GC; i++) {
        dz[i] = -((i == label ? 1.0 : 0.0) - c.p[i]) * c.dlog[i] + 2.0 * kGestureLogitPenalty * c.z[i];
        loss += kGestureLogitPenalty * c.z[i] * c.z[i];
    }
    for (int o = 0; o < GC; o++) {
        g[gB3 + o] += dz[o];
        for (int i = 0; i < GH2; i++) {
            g[gW3 + o * GH2 + i] += dz[o] * c.h2[i];
            dh2[i] += dz[o] * p[gW3 + o * GH2 + i];
        }
    }
    for (int o = 0; o < GH2; o++) {
        const double d = (c.h2[o] > 0.0) ? dh2[o] : 0.0;
        g[gB2 + o] += d;
        for (int i = 0; i < GH1; i++) {
            g[gW2 + o * GH1 + i] += d * c.h1[i];
            dh1[i] += d * p[gW2 + o * GH1 + i];
        }
    }
    for (int o = 0; o < GH1; o++) {
        const double d = (c.h1[o] > 0.0) ? dh1[o] : 0.0;
        g[gB1 + o] += d;
        for (int i = 0; i < GI; i++) {
            g[gW1 + o * GI + i] += d * c.x[i];
        }
    }
    return loss;
}

// ---- shared loop ------------------------------------------------------------

struct Net {
    size_t numParams;
    // forward + backward of one sample into g; returns the loss
    double (*trainOne)(const Vec &p, const Vec &mean, const Vec &sd, const std::vector<float> &x, int y, Vec &g);
    // predicted class of one sample
    int (*predict)(const Vec &p, const Vec &mean, const Vec &sd, const std::vector<float> &x);
    // Each range ends at its layer's bias offset, so biases, gammas and betas are not decayed.
    std::vector<std::pair<size_t, size_t>> decayed;  // [begin, end) ranges with weight decay
    double weightDecay;
};

// p is taken by value and trained in place. The function returns the copy with the best validation
// accuracy, not the last one.
Vec train(const Net &net, Vec p, const Vec &mean, const Vec &sd, const Dataset &tr, const Dataset &val, int epochs, double lr0,
          Rng &rng, TrainLog *log)
{
    Adam adam(p.size());
    Vec g(p.size());
    Vec best = p;
    double bestScore = -1.0;
    std::vector<size_t> order(tr.x.size());
    std::iota(order.begin(), order.end(), 0);
    const size_t batch = 32;
    for (int e = 0; e < epochs; e++) {
        // This is a Fisher–Yates shuffle: position i-1 is swapped with rng.below(i).
        for (size_t i = order.size(); i > 1; i--) {
            std::swap(order[i - 1], order[rng.below(static_cast<uint32_t>(i))]);
        }
        double loss = 0.0;
        for (size_t b = 0; b < order.size(); b += batch) {
            // trainOne adds into g, so g is cleared for each minibatch.
            std::fill(g.begin(), g.end(), 0.0);
            const size_t end = std::min(order.size(), b + batch);
            for (size_t k = b; k < end; k++) {
                loss += net.trainOne(p, mean, sd, tr.x[order[k]], tr.y[order[k]], g);
            }
            // The last batch may be short. For 100 samples the batches are 32, 32, 32 and 4, so
            // inv is 0.25 for the last, still giving a mean gradient.
            const double inv = 1.0 / static_cast<double>(end - b);
            for (double &v : g) {
                v *= inv;
            }
            // Decay is added after averaging, so its strength does not depend on batch size. It is
            // the gradient of 0.5·λ·p².
            for (const auto &[lo, hi] : net.decayed) {
                for (size_t i = lo; i < hi; i++) {
                    g[i] += net.weightDecay * p[i];
                }
            }
            adam.step(p, g, rate(lr0, e, epochs));
        }
        size_t correct = 0;
        for (size_t i = 0; i < val.x.size(); i++) {
            correct += (net.predict(p, mean, sd, val.x[i]) == val.y[i]) ? 1u : 0u;
        }
        const double acc = static_cast<double>(correct) / static_cast<double>(val.x.size());
        char line[128];
        std::snprintf(line, sizeof(line), "epoch %3d  train loss %.4f  validation accuracy %.4f\n", e + 1,
                      loss / static_cast<double>(tr.x.size()), acc);
        log->text += line;
        // A strict > keeps the earlier epoch on ties. bestScore starts at -1, so epoch 1 is always
        // recorded.
        if (acc > bestScore) {
            bestScore = acc;
            best = p;
            log->bestEpoch = e + 1;
        }
    }
    return best;
}

void initWeights(Vec &p, size_t begin, size_t count, int fanIn, Rng &rng)
{
    // He initialisation: for fanIn = 45, s = √(2/45) ≈ 0.211.
    const double s = std::sqrt(2.0 / fanIn);
    for (size_t i = begin; i < begin + count; i++) {
        p[i] = s * rng.normal();
    }
}

}  // namespace

ref::TargetWeights trainTarget(const Dataset &tr, const Dataset &val, Rng &rng, TrainLog *log)
{
    Vec mean, sd;
    // Statistics come from the training set only and are used unchanged for validation.
    standardisation(tr, C0, &mean, &sd);
    Vec p(kTargetParams, 0.0);
    initWeights(p, oW1, F1 * K * C0, K * C0, rng);
    initWeights(p, oW2, F2 * K * F1, K * F1, rng);
    initWeights(p, oW3, NC * F2, F2, rng);
    // Gammas start at 1. Betas and all biases stay at the zero fill.
    std::fill(p.begin() + oG1, p.begin() + oG1 + F1, 1.0);
    std::fill(p.begin() + oG2, p.begin() + oG2 + F2, 1.0);

    Net net;
    net.numParams = kTargetParams;
    // A lambda with no captures converts to the plain function pointer that Net holds. The static
    // cache is reused between calls.
    net.trainOne = [](const Vec &pp, const Vec &m, const Vec &s, const std::vector<float> &x, int y, Vec &g) {
        static TargetCache c;
        targetForwardD(pp, m, s, x, c);
        return targetBackward(pp, c, y, g);
    };
    net.predict = [](const Vec &pp, const Vec &m, const Vec &s, const std::vector<float> &x) {
        static TargetCache c;
        targetForwardD(pp, m, s, x, c);
        // With two classes, a tie goes to class 0.
        return (c.p[1] > c.p[0]) ? 1 : 0;
    };
    net.decayed = {{oW1, oB1}, {oW2, oB2}, {oW3, oB3}};
    net.weightDecay = kTargetWeightDecay;
    // Training runs 40 epochs with a peak learning rate of 3e-3.
    p = train(net, p, mean, sd, tr, val, 40, 3e-3, rng, log);

    // Fold the standardisation into conv1: frames before 0 are raw zeros.
    ref::TargetWeights w{};
    // Folding uses w' = w/sd and b' = b − Σ w·mean/sd, so w'·raw + b' equals w·(raw − mean)/sd +
    // b. A raw-zero pad frame then adds nothing to w'·raw, which matches w·pad + b in training.
    for (int f = 0; f < F1; f++) {
        double bias = p[oB1 + f];
        for (int k = 0; k < K; k++) {
            for (int c = 0; c < C0; c++) {
                const double wt = p[oW1 + (f * K + k) * C0 + c];
                w.conv1_wt[(f * K + k) * C0 + c] = static_cast<float>(wt / sd[c]);
                bias -= wt * mean[c] / sd[c];
            }
        }
        w.conv1_bias[f] = static_cast<float>(bias);
        w.gamma1[f] = static_cast<float>(p[oG1 + f]);
        w.beta1[f] = static_cast<float>(p[oBe1 + f]);
    }
    for (int i = 0; i < F2 * K * F1; i++) {
        w.conv2_wt[i] = static_cast<float>(p[oW2 + i]);
    }
    for (int f = 0; f < F2; f++) {
        w.conv2_bias[f] = static_cast<float>(p[oB2 + f]);
        w.gamma2[f] = static_cast<float>(p[oG2 + f]);
        w.beta2[f] = static_cast<float>(p[oBe2 + f]);
    }
    for (int i = 0; i < NC * F2; i++) {
        w.dense_wt[i] = static_cast<float>(p[oW3 + i]);
    }
    for (int i = 0; i < NC; i++) {
        w.dense_bias[i] = static_cast<float>(p[oB3 + i]);
    }
    return w;
}

// trIn and valIn are copies, so the caller's data sets keep their full length.
ref::GestureWeights trainGesture(const Dataset &tr, const Dataset &val, Rng &rng, TrainLog *log)
{
    // The network reads the first 45 values of each observation.
    Dataset trIn = tr, valIn = val;
    for (auto &x : trIn.x) {
        x.resize(GI);
    }
    for (auto &x : valIn.x) {
        x.resize(GI);
    }
    Vec mean, sd;
    // Here each sample is a single frame of GI features.
    standardisation(trIn, GI, &mean, &sd);
    Vec p(kGestureParams, 0.0);
    initWeights(p, gW1, GH1 * GI, GI, rng);
    initWeights(p, gW2, GH2 * GH1, GH1, rng);
    initWeights(p, gW3, GC * GH2, GH2, rng);

    Net net;
    net.numParams = kGestureParams;
    net.trainOne = [](const Vec &pp, const Vec &m, const Vec &s, const std::vector<float> &x, int y, Vec &g) {
        GestureCache c;
        gestureForwardD(pp, m, s, x, c);
        return gestureBackward(pp, c, y, g);
    };
    net.predict = [](const Vec &pp, const Vec &m, const Vec &s, const std::vector<float> &x) {
        GestureCache c;
        gestureForwardD(pp, m, s, x, c);
        // This is the argmax of the probabilities; ties go to the lowest class index.
        return static_cast<int>(std::max_element(c.p, c.p + GC) - c.p);
    };
    net.decayed = {{gW1, gB1}, {gW2, gB2}, {gW3, gB3}};
    net.weightDecay = kGestureWeightDecay;
    // Training runs 150 epochs with a peak learning rate of 3e-3.
    p = train(net, p, mean, sd, trIn, valIn, 150, 3e-3, rng, log);

    ref::GestureWeights w{};
    // The standardisation is folded into the first dense layer the same way as for conv1.
    for (int o = 0; o < GH1; o++) {
        double bias = p[gB1 + o];
        for (int i = 0; i < GI; i++) {
            const double wt = p[gW1 + o * GI + i];
            w.dense_wt_1[o * GI + i] = static_cast<float>(wt / sd[i]);
            bias -= wt * mean[i] / sd[i];
        }
        w.dense_bias_1[o] = static_cast<float>(bias);
    }
    for (int i = 0; i < GH2 * GH1; i++) {
        w.dense_wt_2[i] = static_cast<float>(p[gW2 + i]);
    }
    for (int i = 0; i < GH2; i++) {
        w.dense_bias_2[i] = static_cast<float>(p[gB2 + i]);
    }
    for (int i = 0; i < GC * GH2; i++) {
        w.dense_wt_3[i] = static_cast<float>(p[gW3 + i]);
    }
    for (int i = 0; i < GC; i++) {
        w.dense_bias_3[i] = static_cast<float>(p[gB3 + i]);
    }
    return w;
}

}  // namespace training
