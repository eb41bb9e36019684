#pragma once
// Answers the domain alarm for one test and counts the questions.
#include "session/domain_alarm.h"

struct alarm_answer {
    explicit alarm_answer(int answer)
    {
        asked = 0;
        set_domain_alarm_question([answer] {
            ++asked;
            return answer;
        });
    }
    ~alarm_answer() { set_domain_alarm_question(nullptr); }
    alarm_answer(const alarm_answer&) = delete;
    alarm_answer& operator=(const alarm_answer&) = delete;
    static inline int asked = 0;
};
