#pragma once
// Error types of the program. Each carries the text the user sees; where it came from
// (a file, a statement) is part of that text. They are caught once per user action
// (RunCommand) and once more as a last resort in TApplication::notify.
#include <QString>
#include <stdexcept>

class EMojueError : public std::runtime_error {
public:
    explicit EMojueError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// An INI value could not be written ("Unable to write to <path>").
class EIniWriteError : public EMojueError {
    using EMojueError::EMojueError;
};
// The database refused a statement or could not be opened.
class EDatabaseError : public EMojueError {
    using EMojueError::EMojueError;
};
// The database file is held by another program (its write lock, or a change it is committing):
// the statement did nothing, and the same may succeed once that program lets go of the file.
class EFileInUse : public EDatabaseError {
    using EDatabaseError::EDatabaseError;
};
// A text could not be turned into a number or a date.
class EConvertError : public EMojueError {
    using EMojueError::EMojueError;
};
// A file could not be read, written or copied.
class EInOutError : public EMojueError {
    using EMojueError::EMojueError;
};
// A list was read at an index it does not have.
class EListError : public EMojueError {
    using EMojueError::EMojueError;
};
