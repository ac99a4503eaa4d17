#include "app/video/SceneCuts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace framory {

namespace {

// Frames a candidate is watched for before it counts: a flash lasts one or
// two.
constexpr int kLookAhead = 4;
// Neighbour differences the threshold adapts to (one second at 25 frames).
constexpr std::size_t kRecentFrames = 25;
// A candidate whose later frames come this close to the frame before it
// (as a share of its own jump) was a flash.
constexpr double kBackShare = 0.5;

double SensitivityScale(int sensitivity, double atZero, double perFifty)
{
    return atZero * std::pow(perFifty, std::clamp(sensitivity, 0, 100) / 50.0);
}

} // namespace

TSceneCutFinder::TSceneCutFinder(int sensitivity, std::int64_t minimumSceneUs)
    // 50: a jump of at least 14 levels and 3 times the usual one; 100: 5
    // levels and 1.8 times; 0: 40 levels and 5 times.
    : m_floor(SensitivityScale(sensitivity, 40.0, 0.35)),
      m_factor(SensitivityScale(sensitivity, 5.0, 0.6)),
      m_minimumSceneUs(minimumSceneUs)
{
}

TSceneStep TSceneCutFinder::Look(std::int64_t timeUs, const TFrameSignature& frame)
{
    TSceneStep step;
    if (!m_started) {
        m_started = true;
        m_previous = frame;
        m_sceneStart = timeUs;
        step.Candidate = true;
        step.Confirmed = timeUs;
        return step;
    }
    const double difference = FrameDifference(m_previous, frame);
    if (m_pending) {
        if (FrameDifference(m_beforePending, frame) < kBackShare * m_pendingDifference) {
            step.Dropped = m_pendingTime;
            m_pending = false;
        } else if (++m_framesAfterPending >= kLookAhead) {
            step.Confirmed = m_pendingTime;
            m_sceneStart = m_pendingTime;
            m_pending = false;
            // the new scene's motion is its own
            m_recent.clear();
        }
    } else if (StartsScene(difference, timeUs)) {
        m_pending = true;
        m_pendingTime = timeUs;
        m_pendingDifference = difference;
        m_beforePending = m_previous;
        m_framesAfterPending = 0;
        step.Candidate = true;
    } else {
        Remember(difference);
    }
    m_previous = frame;
    return step;
}

std::optional<std::int64_t> TSceneCutFinder::Finish()
{
    if (!m_pending)
        return std::nullopt;
    m_pending = false;
    m_sceneStart = m_pendingTime;
    return m_pendingTime;
}

bool TSceneCutFinder::StartsScene(double difference, std::int64_t timeUs) const
{
    if (timeUs - m_sceneStart < m_minimumSceneUs || difference <= m_floor)
        return false;
    if (m_recent.empty())
        return true;
    std::vector<double> sorted(m_recent.begin(), m_recent.end());
    const auto middle = sorted.begin() + std::ptrdiff_t(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    // one level more: a still shot's neighbours differ by almost nothing
    return difference > m_factor * *middle + 1.0;
}

void TSceneCutFinder::Remember(double difference)
{
    m_recent.push_back(difference);
    if (m_recent.size() > kRecentFrames)
        m_recent.pop_front();
}

TRepeatCheck::TRepeatCheck(int sensitivity)
    // 50: 6 levels in the most changed block; 100: 3; 0: 12.
    : m_threshold(SensitivityScale(sensitivity, 12.0, 0.5))
{
}

bool TRepeatCheck::Repeats(const TFrameSignature& picture) const
{
    return m_haveKept && MostChangedBlock(m_kept, picture) < m_threshold;
}

void TRepeatCheck::Kept(const TFrameSignature& picture)
{
    m_kept = picture;
    m_haveKept = true;
}

} // namespace framory
