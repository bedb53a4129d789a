#pragma once

#include <QString>
#include <stdexcept>

// A catalogue operation that could not produce its result: a malformed TMDB
// reply, a network failure or an error status of the service.
class CatalogueError : public std::runtime_error
{
public:
    explicit CatalogueError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

// The TMDB service answered, or failed to answer, with something other than
// a usable reply. status() is the HTTP status, 0 when none arrived.
class TmdbError : public CatalogueError
{
public:
    TmdbError(const QString &message, int status)
        : CatalogueError(message)
        , m_status(status)
    {
    }
    int status() const { return m_status; }

private:
    int m_status;
};
