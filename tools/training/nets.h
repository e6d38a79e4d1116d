// Training of the two classifiers (double precision, single-threaded, fixed
// seed). Each network is the firmware's graph; the input standardisation is
// learnt on the training set and folded into the first layer, so the shipped
// weights take raw features.
#pragma once

#include <string>
#include <vector>

#include "common.h"
#include "reference.h"

namespace training {

struct Dataset {
    std::vector<std::vector<float>> x;  // raw features, frame-major
    std::vector<int> y;
};

struct TrainLog {
    std::string text;  // one line per epoch
    int bestEpoch = 0;
};

ref::TargetWeights trainTarget(const Dataset &train, const Dataset &val, Rng &rng, TrainLog *log);
ref::GestureWeights trainGesture(const Dataset &train, const Dataset &val, Rng &rng, TrainLog *log);

}  // namespace training
