/*
 * Keeps armed events in a singly linked list ordered by due time, with equal times kept in
 * scheduling order because insertion walks past every entry due at or before the new one.
 * Scheduling an armed event cancels it first, and changes_ grows on each list change.
 */
#include "sim/time.h"

namespace sim {

void Scheduler::schedule(Event &event, Time due)
{
    cancel(event);
    ++changes_;
    event.due_ = due;
    event.seq_ = seq_++;
    event.armed_ = true;
    Event **link = &head_;
    while (*link != nullptr && (*link)->due_ <= due) {
        link = &(*link)->next_;
    }
    event.next_ = *link;
    *link = &event;
}

void Scheduler::cancel(Event &event)
{
    if (!event.armed_) {
        return;
    }
    ++changes_;
    for (Event **link = &head_; *link != nullptr; link = &(*link)->next_) {
        if (*link == &event) {
            *link = event.next_;
            break;
        }
    }
    event.armed_ = false;
    event.next_ = nullptr;
}

bool Scheduler::run_due()
{
    bool ran = false;
    while (head_ != nullptr && head_->due_ <= now_) {
        Event *event = head_;
        ++changes_;
        head_ = event->next_;
        event->next_ = nullptr;
        event->armed_ = false;
        // The event is already unlinked and disarmed here, so its handler may schedule it again.
        event->handler_(event->context_, event->due_);
        ran = true;
    }
    return ran;
}

void Scheduler::reset()
{
    while (head_ != nullptr) {
        cancel(*head_);
    }
    now_ = 0;
    seq_ = 0;
}

}  // namespace sim
