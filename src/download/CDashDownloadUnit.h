// Whether a stream type is downloading, and whether the audio-video sync holds it back.
#pragma once

// Keeps a stream type's download state and its pause flag apart, so that holding a stream back
// does not disturb how far its download has come. DoStreamSync sets the flag, and
// onSegmentDownloaded marks the unit finished.
class CDashDownloadUnit {
public:
    enum class EUnitType { Fragment = 0, Sample = 1 };
    enum class EUnitState { Idle = 0, Downloading = 1, Finished = 3, Stopped = 4 };

    void SetUnitState(EUnitState state) { m_state = state; }
    EUnitState GetUnitState() const { return m_state; }
    EUnitType GetUintType() const { return m_unitType; }
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }

protected:
    // Protected, so that a unit is made through a derived class, which fixes its type.
    explicit CDashDownloadUnit(EUnitType unitType = EUnitType::Fragment) : m_unitType(unitType) {}

private:
    EUnitType m_unitType;
    EUnitState m_state = EUnitState::Idle;
    bool m_paused = false;
};

class CDashFragment : public CDashDownloadUnit {
public:
    CDashFragment() : CDashDownloadUnit(EUnitType::Fragment) {}
};

class CDashSample : public CDashDownloadUnit {
public:
    CDashSample() : CDashDownloadUnit(EUnitType::Sample) {}
};
