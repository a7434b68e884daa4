#pragma once
// Points HOME at a fresh temporary folder for the lifetime of the object, so that the
// settings and log files of a test never touch the user's.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return _dir.path(); }
    QString file(const QString& name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
    QByteArray _previous_home;
};
