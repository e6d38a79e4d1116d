// DBSCAN: partitions, centroids and SNR sums against a textbook DBSCAN
// (Ester et al. 1996) written here independently; the edge cases.
#include <gtest/gtest.h>

#include <datapath/dpu/mpdproc/dbscan.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int kMax = DBSCAN_MAX_POINTS;

struct Lcg {
    uint32_t s;
    float uniform()  // [0, 1)
    {
        s = s * 1664525U + 1013904223U;
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
};

// Textbook DBSCAN: region queries include the point itself; a cluster is
// opened at each unvisited core point and grown breadth first; a point joins
// the first cluster that reaches it. Labels: 0 noise, clusters from 1.
struct Reference {
    int label[kMax];
    int numClusters;
    bool core[kMax];
};

bool near(const DPIF_PointCloudCartesianExt *p, int a, int b, float eps)
{
    const double dx = static_cast<double>(p[a].x) - static_cast<double>(p[b].x);
    const double dy = static_cast<double>(p[a].y) - static_cast<double>(p[b].y);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy)) <= eps;
}

int regionQuery(const DPIF_PointCloudCartesianExt *p, int n, int i, float eps, bool *member)
{
    int count = 0;
    for (int k = 0; k < n; k++) {
        member[k] = near(p, i, k, eps);
        count += member[k] ? 1 : 0;
    }
    return count;
}

Reference textbook(const DPIF_PointCloudCartesianExt *p, int n, float eps, int minPts)
{
    Reference r = {};
    bool visited[kMax] = {};
    bool member[kMax];
    for (int i = 0; i < n; i++) {
        r.core[i] = regionQuery(p, n, i, eps, member) >= minPts;
    }
    for (int i = 0; i < n; i++) {
        if (visited[i]) {
            continue;
        }
        visited[i] = true;
        if (!r.core[i]) {
            continue;  // noise for now; may become a border point
        }
        const int c = ++r.numClusters;
        r.label[i] = c;
        int queue[kMax];
        bool queued[kMax] = {};
        int head = 0, tail = 0;
        regionQuery(p, n, i, eps, member);
        for (int k = 0; k < n; k++) {
            if (member[k] && !queued[k]) {
                queue[tail++] = k;
                queued[k] = true;
            }
        }
        while (head < tail) {
            const int q = queue[head++];
            if (!visited[q]) {
                visited[q] = true;
                if (r.core[q]) {
                    regionQuery(p, n, q, eps, member);
                    for (int k = 0; k < n; k++) {
                        if (member[k] && !queued[k]) {
                            queue[tail++] = k;
                            queued[k] = true;
                        }
                    }
                }
            }
            if (r.label[q] == 0) {
                r.label[q] = c;
            }
        }
    }
    return r;
}

struct Case {
    uint32_t seed;
    int numPoints;
    float extent; // metres, square side
    float eps;
    int minPts;
};

// Random clouds from sparse to dense: noise, border points and merged clusters all occur.
const Case kCases[] = {
    {1U, 50, 4.0f, 0.5f, 3}, {2U, 50, 3.0f, 0.4f, 4}, {3U, 30, 2.0f, 0.3f, 2}, {4U, 50, 6.0f, 0.8f, 3},
    {5U, 40, 2.5f, 0.35f, 5}, {6U, 12, 1.0f, 0.25f, 3}, {7U, 50, 5.0f, 0.6f, 4}, {8U, 25, 3.0f, 0.7f, 6},
};

TEST(Dbscan, MatchesTextbookDbscan)
{
    int borderPoints = 0;
    int noisePoints = 0;
    for (const Case &tc : kCases) {
        DPIF_PointCloudCartesianExt pts[kMax] = {};
        Lcg g{tc.seed};
        for (int i = 0; i < tc.numPoints; i++) {
            pts[i].x = (g.uniform() - 0.5f) * tc.extent;
            pts[i].y = g.uniform() * tc.extent;
            pts[i].snr = 1.0f + 20.0f * g.uniform();
        }
        const Reference ref = textbook(pts, tc.numPoints, tc.eps, tc.minPts);
        ASSERT_LE(ref.numClusters, DBSCAN_MAX_CLUSTERS) << "seed " << tc.seed;

        DBscanOutput out;
        dbscanOutputDataInit(&out);
        dbscan(pts, tc.numPoints, tc.eps, static_cast<int16_t>(tc.minPts), &out);
        ASSERT_EQ(ref.numClusters, out.numClusters) << "seed " << tc.seed;
        for (int i = 0; i < tc.numPoints; i++) {
            EXPECT_EQ(ref.label[i], out.indices[i]) << "seed " << tc.seed << " point " << i;
            borderPoints += (!ref.core[i] && (ref.label[i] != 0)) ? 1 : 0;
            noisePoints += (ref.label[i] == 0) ? 1 : 0;
        }
        for (int c = 1; c <= ref.numClusters; c++) {
            int count = 0;
            double sx = 0.0, sy = 0.0, snr = 0.0;
            for (int i = 0; i < tc.numPoints; i++) {
                if (ref.label[i] == c) {
                    count++;
                    sx += pts[i].x;
                    sy += pts[i].y;
                    snr += pts[i].snr;
                }
            }
            EXPECT_EQ(count, out.numPointsCluster[c - 1]);
            EXPECT_NEAR(sx / count, out.clusterCentroids[2 * (c - 1)], 1e-5);
            EXPECT_NEAR(sy / count, out.clusterCentroids[2 * (c - 1) + 1], 1e-5);
            EXPECT_NEAR(snr, out.clusterSNR[c - 1], 1e-3);
        }
    }
    // The cases must exercise border points and noise.
    EXPECT_GT(borderPoints, 5);
    EXPECT_GT(noisePoints, 5);
}

DBscanOutput run(const DPIF_PointCloudCartesianExt *pts, int n, float eps, int minPts)
{
    DBscanOutput out;
    dbscanOutputDataInit(&out);
    dbscan(pts, n, eps, static_cast<int16_t>(minPts), &out);
    return out;
}

TEST(Dbscan, PointsExactlyEpsilonApartAreNeighbours)
{
    const DPIF_PointCloudCartesianExt pts[2] = {{0.0f, 1.0f, 0, 0, 1.0f, 0}, {0.5f, 1.0f, 0, 0, 1.0f, 0}};
    EXPECT_EQ(1, run(pts, 2, 0.5f, 2).numClusters);
    EXPECT_EQ(0, run(pts, 2, 0.49f, 2).numClusters);
}

// Pairs whose distance, computed in double and kept as float, is the radius
// below, while single-precision arithmetic lands one unit in the last place
// off (above for the first pair, below for the second): the radius decides
// on the double-precision distance, so each pair is a cluster at that radius
// and none one unit below it.
TEST(Dbscan, NeighbourhoodFollowsTheDistanceInDoublePrecision)
{
    struct Case {
        float x1, y1, x2, y2, distance;
    } cases[] = {
        {0.6868999f, 3.2005899f, -2.02236986f, 1.13926005f, 3.40429473f},
        {-1.83351004f, 4.41420984f, 1.02362013f, 4.90026999f, 2.89818001f},
    };
    for (const Case &c : cases) {
        const DPIF_PointCloudCartesianExt pts[2] = {{c.x1, c.y1, 0, 0, 1.0f, 0}, {c.x2, c.y2, 0, 0, 1.0f, 0}};
        EXPECT_EQ(1, run(pts, 2, c.distance, 2).numClusters) << c.distance;
        EXPECT_EQ(0, run(pts, 2, std::nextafter(c.distance, 0.0f), 2).numClusters) << c.distance;
    }
}

TEST(Dbscan, MinPointsCountsThePointItself)
{
    // Two close points far from a third are noise with minPoints 3; three close points form a cluster.
    const DPIF_PointCloudCartesianExt pts[4] = {
        {0.0f, 1.0f, 0, 0, 1, 0}, {0.1f, 1.0f, 0, 0, 1, 0}, {5.0f, 5.0f, 0, 0, 1, 0}, {0.2f, 1.0f, 0, 0, 1, 0}};
    const DBscanOutput two = run(pts, 3, 0.5f, 3);
    EXPECT_EQ(0, two.numClusters);
    EXPECT_EQ(0, two.indices[0]);
    const DBscanOutput three = run(pts, 4, 0.5f, 3);
    EXPECT_EQ(1, three.numClusters);
    EXPECT_EQ(3, three.numPointsCluster[0]);
    EXPECT_EQ(0, three.indices[2]);
}

// 25 separate pairs would make 25 clusters: 20 are formed, the rest stay
// unclustered, and nothing beyond the record's arrays is written.
TEST(Dbscan, ClusterCountIsBoundedByTheOutputArrays)
{
    DPIF_PointCloudCartesianExt pts[kMax] = {};
    for (int i = 0; i < 50; i++) {
        pts[i].x = static_cast<float>(i / 2) * 2.0f;
        pts[i].y = 1.0f + 0.1f * static_cast<float>(i % 2);
        pts[i].snr = 1.0f;
    }
    struct Guarded {
        DBscanOutput out;
        uint32_t guard;
    } g;
    g.guard = 0xA5A5A5A5U;
    dbscanOutputDataInit(&g.out);
    dbscan(pts, 50, 0.5f, 2, &g.out);
    EXPECT_EQ(DBSCAN_MAX_CLUSTERS, g.out.numClusters);
    EXPECT_EQ(0xA5A5A5A5U, g.guard);
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ((i < 40) ? (i / 2 + 1) : 0, g.out.indices[i]) << i;
    }
    EXPECT_FLOAT_EQ(38.0f, g.out.clusterCentroids[2 * 19]);
    EXPECT_FLOAT_EQ(1.05f, g.out.clusterCentroids[2 * 19 + 1]);
}

// Points beyond the limit are ignored, not read into the tables.
TEST(Dbscan, PointsBeyondTheLimitAreIgnored)
{
    DPIF_PointCloudCartesianExt pts[kMax + 10] = {};
    for (int i = 0; i < kMax + 10; i++) {
        pts[i].x = 0.01f * static_cast<float>(i);
        pts[i].y = 1.0f;
        pts[i].snr = 2.0f;
    }
    const DBscanOutput out = run(pts, kMax + 10, 0.5f, 3);
    EXPECT_EQ(1, out.numClusters);
    EXPECT_EQ(kMax, out.numPointsCluster[0]);
    EXPECT_FLOAT_EQ(2.0f * kMax, out.clusterSNR[0]);
}

}  // namespace
