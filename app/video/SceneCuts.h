// Where something happens in a video: the frames that start a new scene,
// and pictures that only repeat the last one kept. Both judge frames by
// their signatures (FrameSignature.h), in the order the video plays them.
#pragma once

#include "app/video/FrameSignature.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace framory {

// One setting for how readily a change counts: 0 only the plainest cuts
// and changes, 100 every marked one; 50 suits most videos.
constexpr int kDefaultSensitivity = 50;

// What the finder says about the frame it was just shown.
struct TSceneStep {
    // This frame may start a new scene: keep its picture until the finder
    // decides (a few frames later, or at Finish).
    bool Candidate = false;
    // The kept candidate of this time does start a new scene.
    std::optional<std::int64_t> Confirmed;
    // The kept candidate of this time was a flash or a blip: drop it.
    std::optional<std::int64_t> Dropped;
};

// Finds hard cuts. A frame starts a new scene when it differs from the one
// before by far more than the frames before it differed from each other (so
// a fast pan, whose every frame differs, is no cut), by more than a floor
// (so a still shot's noise is none), and at least MinimumSceneUs after the
// last scene began; and when the frames after it do not go back to what was
// before (a camera flash or a one-frame glitch is no cut). The first frame
// shown starts the first scene.
class TSceneCutFinder {
public:
    explicit TSceneCutFinder(int sensitivity = kDefaultSensitivity, std::int64_t minimumSceneUs = 500000);

    TSceneStep Look(std::int64_t timeUs, const TFrameSignature& frame);
    // The video or the range ended: a candidate still waiting counts as a
    // new scene.
    std::optional<std::int64_t> Finish();

private:
    bool StartsScene(double difference, std::int64_t timeUs) const;
    void Remember(double difference);

    double m_floor;
    double m_factor;
    std::int64_t m_minimumSceneUs;
    bool m_started = false;
    TFrameSignature m_previous;
    std::int64_t m_sceneStart = 0;
    // the recent differences between neighbouring frames
    std::deque<double> m_recent;
    // a candidate being judged, the frame before it, and how far it was
    // from that frame
    bool m_pending = false;
    std::int64_t m_pendingTime = 0;
    double m_pendingDifference = 0;
    TFrameSignature m_beforePending;
    int m_framesAfterPending = 0;
};

// Tells a picture that shows nothing new from one worth keeping: a picture
// repeats the last one kept when no part of it (no block of the signature)
// changed by more than the threshold, which lies well above what noise and
// compression change in an area of that size.
class TRepeatCheck {
public:
    explicit TRepeatCheck(int sensitivity = kDefaultSensitivity);

    bool Repeats(const TFrameSignature& picture) const;
    // The picture was kept: later pictures are compared with it.
    void Kept(const TFrameSignature& picture);

private:
    double m_threshold;
    bool m_haveKept = false;
    TFrameSignature m_kept;
};

} // namespace framory
