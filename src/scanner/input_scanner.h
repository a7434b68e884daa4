#pragma once
// Tells the controller about every new frame file: the abstract scanner and its factory.

#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>
#include <system_error>

namespace nightloom {

inline const QString SCANNER_TYPE_FILESYSTEM = QStringLiteral("FS");

class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scanner could not start; carries the operating-system error, whose text it takes.
class ScannerStartError : public InputError {
public:
    explicit ScannerStartError(const std::system_error& cause) : InputError(cause.what()), code(cause.code()) {}
    std::error_code code;
};

class InputScanner : public QObject {
    Q_OBJECT
public:
    // "FS" gives a FolderScanner; any other code throws std::invalid_argument.
    static std::unique_ptr<InputScanner> create_scanner(const QString& scanner_type = SCANNER_TYPE_FILESYSTEM);

    // Throws ScannerStartError when watching cannot begin.
    virtual void start() = 0;
    // Harmless when not watching.
    virtual void stop() = 0;

    // Emits new_image_path_signal unless path is null.
    void broadcast_image_path(const QString& path);

signals:
    void new_image_path_signal(const QString& path);
};

}  // namespace nightloom
