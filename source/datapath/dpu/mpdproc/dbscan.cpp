// DBSCAN over a table of pairwise horizontal distances.
#include "dbscan.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kMaxPoints = DBSCAN_MAX_POINTS;

// Distance between points i > j at j + i (i - 1) / 2.
float distances[kMaxPoints * (kMaxPoints + 1) / 2];

float distanceOf(int a, int b)
{
    const int i = (a > b) ? a : b;
    const int j = (a > b) ? b : a;
    return distances[j + i * (i - 1) / 2];
}

// The distance as the module defines it: in double precision, kept as float.
float exactDistance(const DPIF_PointCloudCartesianExt *points, int i, int j)
{
    const double dx = static_cast<double>(points[i].x) - static_cast<double>(points[j].x);
    const double dy = static_cast<double>(points[i].y) - static_cast<double>(points[j].y);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// The table holds the distances in single precision (the core's FPU has no
// double precision): within a few units in the last place of the exact distance.
void calculateDistances(const DPIF_PointCloudCartesianExt *points, int numPoints)
{
    for (int i = 1; i < numPoints; i++) {
        for (int j = 0; j < i; j++) {
            const float dx = points[i].x - points[j].x;
            const float dy = points[i].y - points[j].y;
            distances[j + i * (i - 1) / 2] = std::sqrt(dx * dx + dy * dy);
        }
    }
}

// Whether two points are within epsilon, decided as the double-precision
// distance decides it: a table distance clearly inside or outside the radius
// (by far more than its rounding error) decides alone; one within a relative
// 2^-16 of the radius, or any distance for a radius outside 1e-15 .. 1e15
// (where that error bound would not hold), is computed again in double.
class Radius {
public:
    explicit Radius(float epsilon)
        : epsilon_(epsilon),
          inner_(epsilon - epsilon * kBand),
          outer_(epsilon + epsilon * kBand),
          table_(epsilon >= 1.0e-15f && epsilon <= 1.0e15f)
    {
    }
    bool holds(const DPIF_PointCloudCartesianExt *points, int a, int b) const
    {
        if (table_) {
            const float d = distanceOf(a, b);
            if (d < inner_) {
                return true;
            }
            if (d > outer_) {
                return false;
            }
        }
        return exactDistance(points, a, b) <= epsilon_;
    }

private:
    static constexpr float kBand = 1.0f / 65536.0f;
    float epsilon_;
    float inner_;
    float outer_;
    bool table_;
};

// Lists the neighbours of point in index order, then point itself; returns the count.
int findNeighbours(int point, const Radius &epsilon, int *neighbours, int numPoints,
                   const DPIF_PointCloudCartesianExt *points)
{
    int count = 0;
    for (int k = 0; k < numPoints; k++) {
        if ((k != point) && epsilon.holds(points, point, k)) {
            neighbours[count++] = k;
        }
    }
    neighbours[count++] = point;
    return count;
}

void joinCluster(int point, int cluster, DBscanOutput *output, const DPIF_PointCloudCartesianExt *points)
{
    output->indices[point] = cluster;
    output->numPointsCluster[cluster - 1] += 1;
    output->clusterCentroids[2 * (cluster - 1)] += points[point].x;
    output->clusterCentroids[2 * (cluster - 1) + 1] += points[point].y;
    output->clusterSNR[cluster - 1] += points[point].snr;
}

bool listed(const int *list, int length, int point)
{
    for (int i = 0; i < length; i++) {
        if (list[i] == point) {
            return true;
        }
    }
    return false;
}

// Grows cluster from a core point whose neighbours are list[0 .. length-1].
void expandCluster(int point, int *list, int length, int cluster, const Radius &epsilon, int16_t minPoints,
                   bool *visited, int numPoints, DBscanOutput *output, const DPIF_PointCloudCartesianExt *points)
{
    int more[kMaxPoints];
    joinCluster(point, cluster, output, points);
    for (int pos = 0; pos < length; pos++) {
        const int j = list[pos];
        if (!visited[j]) {
            visited[j] = true;
            const int k = findNeighbours(j, epsilon, more, numPoints, points);
            if (k >= minPoints) {
                for (int m = 0; m < k; m++) {
                    if (!listed(list, length, more[m])) {
                        list[length++] = more[m];
                    }
                }
            }
        }
        if (output->indices[j] == 0) {
            joinCluster(j, cluster, output, points);
        }
    }
}

}  // namespace

extern "C" {

void dbscanOutputDataInit(DBscanOutput *output)
{
    std::memset(output, 0, sizeof(*output));
}

void dbscan(const DPIF_PointCloudCartesianExt *points, int numPoints, float epsilon, int16_t minPoints,
            DBscanOutput *output)
{
    bool visited[kMaxPoints] = {};
    int neighbours[kMaxPoints];
    if (numPoints > kMaxPoints) {
        numPoints = kMaxPoints;
    }
    int counter = 0;
    const Radius radius(epsilon);
    calculateDistances(points, numPoints);
    for (int i = 0; i < numPoints; i++) {
        if (visited[i]) {
            continue;
        }
        visited[i] = true;
        const int k = findNeighbours(i, radius, neighbours, numPoints, points);
        // Noise (too few neighbours) stays 0 and may join a cluster later as a
        // border point; a core point beyond the last cluster slot stays 0 too.
        if ((k >= minPoints) && (counter < DBSCAN_MAX_CLUSTERS)) {
            counter += 1;
            expandCluster(i, neighbours, k, counter, radius, minPoints, visited, numPoints, output, points);
        }
    }
    output->numClusters = counter;
    for (int c = 0; c < counter; c++) {
        const float n = static_cast<float>(output->numPointsCluster[c]);
        output->clusterCentroids[2 * c] /= n;
        output->clusterCentroids[2 * c + 1] /= n;
    }
}

}  // extern "C"
