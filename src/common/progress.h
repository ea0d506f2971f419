#pragma once
#include <QString>

// Where long operations report how far they are. The shell shows it in the progress
// window; headless callers leave it null or count the steps.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setTitle(const QString &title) = 0;
    virtual void setMax(int max) = 0;   // also resets the position to 0
    virtual void step() = 0;
    virtual bool cancelled() const { return false; }
};
