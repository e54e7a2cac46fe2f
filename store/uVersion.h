#pragma once
// The version of the program file (the sign-in and about windows, the application's version).
#include <QString>

namespace Program {

inline QString Version()
{
    return QStringLiteral("3.0.1.2");
}

} // namespace Program
