/*
 * Builds what() from both texts before moving them into the members, as bases are initialised
 * first.
 */
#include "errors.h"

namespace nightloom {

NightloomException::NightloomException(QString message_, QString details_)
    : std::runtime_error((details_.isEmpty() ? message_ : message_ + QStringLiteral(": ") + details_).toStdString()),
      message(std::move(message_)),
      details(std::move(details_)) {}

}  // namespace nightloom
