#pragma once
#include <QString>
#include <stdexcept>

// A database or file failure of a user operation. The message is the one shown to the
// user; the operation it happened in has been rolled back by its transaction scope.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
