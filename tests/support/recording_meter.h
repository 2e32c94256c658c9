#pragma once
// A progress dialog that writes down every position a job updates it to, in order, and then
// shows it as the real one would.

#include "progress/meter_dialog.h"

#include <vector>

class TRecordingMeter : public TMeterDialog {
public:
    TRecordingMeter() : TMeterDialog(nullptr, "METER") {}
    void Update(long long position) override {
        Positions.push_back(position);
        TMeterDialog::Update(position);
    }
    std::vector<long long> Positions;
};
