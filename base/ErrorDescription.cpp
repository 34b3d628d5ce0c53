/*
 * Turns the exception being handled into the user's text by rethrowing it and letting the first
 * matching handler choose.
 */
#include "base/ErrorDescription.h"

#include "base/Cancelled.h"
#include "base/InstallerError.h"
#include "base/Texts.h"
#include "platform/PlatformError.h"

#include <cerrno>
#include <exception>
#include <new>

QString describeCurrentError()
{
    try {
        // A bare rethrow with no exception being handled would call std::terminate.
        throw;
    } catch (const Cancelled& cancelled) {
        return cancelled.message;
    } catch (const InstallerError& error) {
        return error.message;
    } catch (const PlatformError& error) {
        return QString::fromUtf8(error.what());
    } catch (const std::bad_alloc&) {
        return errnoCause(ENOMEM);
    } catch (...) {
        return Texts::notCompleted;
    }
}
