/*
 * Holds one replaceable question function and supplies the closed answer without it.
 */
#include "session/domain_alarm.h"

namespace {
domain_alarm_question installed;
}

void set_domain_alarm_question(domain_alarm_question question)
{
    installed = std::move(question);
}

int ask_domain_alarm()
{
    return installed ? installed() : domain_alarm_closed;
}
