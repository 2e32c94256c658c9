#include "jobs/in_use_wait.h"

#include "jobs/file_paths.h"
#include "jobs/job_messages.h"
#include "jobs/job_progress.h"
#include "jobs/message_format.h"
#include "system/system.h"

#include <cerrno>

// The time waited is counted in pauses, not read from a clock that the user may set meanwhile.
int WhileInUse(const std::string& path, TJobProgress* meter, const std::function<int()>& attempt) {
    int answer = attempt();
    if (answer != EBUSY) {
        return answer;
    }
    if (meter != nullptr) {
        meter->Waiting(FormatText(WaitingText, NameOf(path).c_str()));
    }
    for (int waited = 0;
         answer == EBUSY && waited < InUsePatienceMilliseconds && System().Interruption() == 0;
         waited += InUsePauseMilliseconds) {
        System().Pause(InUsePauseMilliseconds);
        answer = attempt();
    }
    if (meter != nullptr) {
        meter->Waiting({});
    }
    return answer;
}

bool MeansReadOnly(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}
