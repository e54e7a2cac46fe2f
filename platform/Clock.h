#pragma once
// "Today" and "now" for the whole program; tests fix them.
#include <QDate>
#include <QDateTime>

namespace Clock {
QDate today();
QDateTime now();
// Tests: every later today()/now() answers from this moment. An invalid value returns to the real clock.
void setFixed(const QDateTime &moment);
} // namespace Clock
