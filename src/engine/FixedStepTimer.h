#pragma once

// Accumulates real time and hands it out in whole frame intervals.
// A step runs only when the accumulated time is strictly greater than the
// interval; at exact equality the frame is counted but no step runs.
class FixedStepTimer {
public:
    void Add(double seconds) { accumulated += seconds; }

    // No step is due and nothing else happens on this pass.
    bool IsIdle(double frameInterval) const { return accumulated < frameInterval; }
    bool IsStepDue(double frameInterval) const { return accumulated > frameInterval; }

    // Takes the game time of one step: every whole interval accumulated (or
    // everything when there is no fixed interval), scaled, at most 1 s.
    // The remainder carries over to the next pass.
    double TakeStep(double frameInterval, double timeScale);

    double Accumulated() const { return accumulated; }

    // Whole milliseconds of the clock after which a step is due (strictly
    // more than the interval accumulated); at least 1 while idle.
    int MillisecondsUntilStepDue(double frameInterval) const;

private:
    double accumulated = 0.0;
};
