/*
 * Chooses between two possible license files, takes the key from the JSON object on the chosen
 * file's first line and keeps it in one text guarded by a mutex. gf_loadRtCredential drives this:
 * it reads the files through lf_readRtCredentialFile and stores the key only once it has passed
 * isUsableKey. Until that has happened, rtCredentialValue returns an empty text. A load that
 * stores no key ends in an exception, so its caller cannot carry on unnoticed without one.
 */
#include "traffic/realtraffic/rt_credential.hpp"

#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/version.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kiv {

namespace {

std::mutex credentialMutex;
std::string rtCredential;

void setCredential(std::string key) {
    std::lock_guard lock(credentialMutex);
    rtCredential = std::move(key);
}

std::string firstLine(const std::string& content) {
    // Without a line feed, find gives npos and substr keeps the whole content. A file with Windows
    // line ends leaves a '\r' at the end, which the next line removes.
    std::string line = content.substr(0, content.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// What went wrong, in words that never quote the file's content: the parser's own texts
// repeat the characters they stopped at, which may be the key.
std::string problemKind(const nlohmann::json::exception& e) {
    if (dynamic_cast<const nlohmann::json::parse_error*>(&e) != nullptr) return "the first line is not a JSON object";
    if (dynamic_cast<const nlohmann::json::type_error*>(&e) != nullptr) return "\"License\" is not a text";
    return "the file cannot be read as JSON";
}

bool isUsableKey(const std::string& key) { return !key.empty() && key != rtCredentialPlaceholder; }

} // namespace

std::string rtCredentialValue() {
    // The copy is made while the lock is held, so a load on another thread cannot change the text
    // halfway through.
    std::lock_guard lock(credentialMutex);
    return rtCredential;
}

std::string gf_rtAppCredentialPath() {
    return platform::joinPath(platform::joinPath(gf_appDataFolder(), insideSystemsFolderName), realTrafficLicenseFile);
}

std::string lf_readRtCredentialFile(std::string_view path) {
    const std::optional<std::string> content = platform::readFile(path);
    if (!content) return {};
    // Only builds the exception; the callers throw it, which keeps the error number and the
    // wording in one place.
    const auto noLicense = [path](std::string_view problem) {
        return UserErrorException(901, fmt::format("no license found in {} {}, problem:", path, problem));
    };
    try {
        const nlohmann::json object = nlohmann::json::parse(firstLine(*content));
        // A first line such as [1] or "abc" is valid JSON and passes the parser, so the type needs
        // its own test before find.
        if (!object.is_object()) throw noLicense("the first line is not a JSON object");
        const auto license = object.find("License");
        if (license == object.end() || license->is_null() || (license->is_structured() && license->empty()))
            return "?";
        // A number in place of the text makes get raise a type error, which the handler below
        // turns into error 901. An empty text is returned as it is and reads like a file that
        // could not be opened.
        return license->get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        throw noLicense(problemKind(e));
    }
}

void gf_loadRtCredential() {
    // Clearing first means that a load that fails leaves no key of an earlier load behind.
    setCredential({});
    const std::string appFile = gf_rtAppCredentialPath();
    const std::string localFile(realTrafficLicenseFile);
    std::string chosen = localFile;
    if (platform::exists(appFile)) {
        if (platform::exists(localFile)) {
            const std::string a = lf_readRtCredentialFile(appFile);
            if (!a.empty()) {
                const std::string b = lf_readRtCredentialFile(localFile);
                // An untouched template in the program folder is no second license, so it raises
                // no conflict.
                if (!b.empty() && b != rtCredentialPlaceholder && b != a) {
                    gf_log(fmt::format("\n{}Two different RT licenses found:", "===> "));
                    gf_log(fmt::format("\"{}\"", appFile));
                    gf_log(fmt::format("\"{}\"", localFile));
                    gf_log("Delete the one that is outdated, probably from the RT app you are no longer using and "
                           "updating?\n");
                    throw UserErrorException(900, "You have two different RT licenses? One from the RealTraffic app "
                                                  "and one here, see the Log.txt.");
                }
            }
        }
        // The application's copy is chosen whenever it exists, even if its key turns out unusable;
        // the local file is then not tried.
        chosen = appFile;
    }
    if (platform::exists(chosen)) {
        const std::string key = lf_readRtCredentialFile(chosen);
        if (isUsableKey(key)) {
            setCredential(key);
            gf_log(fmt::format("Your RealTraffic license was taken from \"{}\"", chosen));
            return;
        }
        // The value printed here failed isUsableKey, so it is either empty or the template's
        // placeholder.
        gf_log(fmt::format("No valid RT license in your file: \"{}\", license: \"{}\"", chosen, key));
    }
    throw UserErrorException(
        899, fmt::format("No RealTraffic license found, note that no license usage of {} has been discontinued ...",
                         productTag));
}

} // namespace kiv
