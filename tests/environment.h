#pragma once

#include <QFile>
#include <QString>

#include <cstdlib>

// Sets a variable as the board libraries read it: from the wide environment on
// Windows, so that a path outside the code page arrives whole.
inline void setEnvironment(const char *name, const QString &value)
{
#ifdef _WIN32
    _wputenv_s(QString::fromLatin1(name).toStdWString().c_str(), value.toStdWString().c_str());
#else
    qputenv(name, QFile::encodeName(value));
#endif
}
