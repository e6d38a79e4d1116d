/*
 * DBSCAN clustering of up to DBSCAN_MAX_POINTS points in the horizontal
 * plane (x, y), as the motion and presence unit uses it.
 *
 * A point with at least minPoints neighbours within epsilon (itself
 * included; a point exactly epsilon away is a neighbour) is a core point;
 * clusters grow from core points in index order, and a point that is not a
 * core point joins the first cluster that reaches it (a border point).
 * Points that no cluster reaches keep index 0 (noise).
 */
#ifndef DBSCAN_H_
#define DBSCAN_H_

#include <stdint.h>

#include <datapath/dpif/dpif_types.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Points clustered per call (further points are ignored). */
#define DBSCAN_MAX_POINTS (50)
/** Clusters per call: a core point that would open one more stays unclustered. */
#define DBSCAN_MAX_CLUSTERS (20)

typedef struct DBscanOutput_t {
    int indices[DBSCAN_MAX_POINTS];               /* per point its cluster number (1-based), 0 for none */
    int numPointsCluster[DBSCAN_MAX_CLUSTERS];    /* points of cluster c in slot c - 1 */
    int numClusters;
    float clusterCentroids[2 * DBSCAN_MAX_CLUSTERS]; /* x and y of each cluster */
    float clusterSNR[DBSCAN_MAX_CLUSTERS];           /* sum of the points' snr */
} DBscanOutput;

/* Clusters points[0 .. numPoints-1] (at most DBSCAN_MAX_POINTS) into output. */
void dbscan(const DPIF_PointCloudCartesianExt *points, int numPoints, float epsilon, int16_t minPoints,
            DBscanOutput *output);

/* Clears the output record. */
void dbscanOutputDataInit(DBscanOutput *output);

#ifdef __cplusplus
}
#endif

#endif /* DBSCAN_H_ */
