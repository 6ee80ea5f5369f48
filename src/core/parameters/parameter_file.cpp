/*
 * Loads the settings from parameters.xml into the parameter objects and writes single changes
 * back. A full read either creates the file from the defaults or takes the values it holds and
 * adds missing keys. A later save loads the file again, changes one key and replaces the file, so
 * other entries are carried over from disk rather than from memory. One mutex covers both paths
 * from load to write.
 */
#include "core/parameters/parameter_file.hpp"

#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"

#include <mutex>

#include <fmt/format.h>

namespace kiv {

namespace {

// Serialises every read-modify-write of parameters.xml. Never held while calling into the
// window system, whose handlers save parameters too.
std::mutex parametersFileMutex;

const std::string& parametersPath() { return gf_parametersFilePath(); }

// Loads the file; a file that exists but cannot be parsed is kept as parameters.xml.bad
// before the caller replaces it.
pugi::xml_parse_result loadKeepingBadFile(pugi::xml_document& document) {
    const pugi::xml_parse_result result = gf_loadXml(document, parametersPath());
    // A missing file is an ordinary case and is left to the caller. With any other failure the
    // file is moved aside, so that its contents can still be looked at after a new one is written.
    if (!result && result.status != pugi::status_file_not_found) {
        const std::string badPath = parametersPath() + ".bad";
        // A failed rename is logged and goes no further, so the caller can still continue with
        // default values or a new document.
        try {
            platform::rename(parametersPath(), badPath);
            gf_logMarked(fmt::format("{} could not be read ({}), kept as {}", parametersPath(), result.description(),
                                     badPath));
        } catch (const std::exception& e) {
            gf_logMarked(fmt::format("{} could not be kept: {}", parametersPath(), e.what()));
        }
        // pugixml can leave a partly built tree after a parse error. saveOneKeyLocked goes on
        // using this document, so it has to be empty.
        document.reset();
    }
    return result;
}

void createWithDefaults(const ParameterLists& lists) {
    gf_log(parametersPath() + " not found, default values taken:");
    pugi::xml_document document;
    const pugi::xml_node root = document.append_child("parameters");
    if (!root) return;
    for (BoolParameter* flag : lists.extraFlags) flag->addDefaultToXml(root);
    for (BoolParameter* flag : lists.flags) flag->addDefaultToXml(root);
    for (IntParameter* number : lists.hiddenNumbers) number->addDefaultToXml(root);
    for (IntTbParameter* number : lists.numbers) number->addDefaultToXml(root);
    // Folder keys are not written with defaults; their objects keep the value they were
    // constructed with. This matches readExisting, which does not add a missing folder key.
    for (StringParameter* text : lists.texts)
        if (!text->isFolderParameter()) text->addDefaultToXml(root);
    for (StringTbParameter* text : lists.shownTexts) text->addDefaultToXml(root);
    gf_saveXml(document, parametersPath());
}

void readExisting(pugi::xml_document& document, const ParameterLists& lists) {
    gf_log(fmt::format("from \"{}\"", parametersPath()));
    // Missing keys go to the first top-level `parameters`; a file with another root gets none.
    const pugi::xml_node root = document.child("parameters");
    // readFromXml stands first in the condition because it must run even without a root. When it
    // returns false it has already set the default, so `current` is the right value to add for the
    // missing key.
    for (const auto* list : {&lists.extraFlags, &lists.flags})
        for (BoolParameter* flag : *list)
            if (!flag->readFromXml(document) && root) gf_addBoolParameterNode(root, flag->key, flag->current);
    for (IntParameter* number : lists.hiddenNumbers)
        if (!number->readFromXml(document, true) && root) gf_addIntParameterNode(root, number->key, number->current);
    for (IntTbParameter* number : lists.numbers)
        if (!number->readFromXml(document, true) && root) gf_addIntParameterNode(root, number->key, number->current);
    for (StringParameter* text : lists.texts) {
        if (text->isFolderParameter()) {
            text->readFolderFromXml(document);
            // A folder that is empty after reading loses its element, so the file lists only
            // folders in use.
            if (text->currentValue().empty()) text->removeFromXml(document);
        } else if (!text->readFromXml(document) && root) {
            gf_addStringParameterNode(root, text->key, text->currentValue());
        }
    }
    for (StringTbParameter* text : lists.shownTexts)
        if (!text->readFromXml(document) && root) gf_addStringParameterNode(root, text->key, text->currentValue());
    // The file is written back even when no key was added or removed.
    gf_saveXml(document, parametersPath());
}

// Writes one key's value text into the file, as the only change; the caller holds the
// file's lock.
void saveOneKeyLocked(const std::string& key, const std::string& valueText) {
    pugi::xml_document document;
    pugi::xml_node root;
    // The root stays null when loading fails. The branch below then starts a new document with
    // this key alone, and the next full read adds the other keys with their defaults.
    if (loadKeepingBadFile(document)) root = document.child("parameters");
    if (root) {
        if (const pugi::xml_node element = document.select_node(gf_makeParameterXPath(key).c_str()).node()) {
            if (pugi::xml_attribute value = element.attribute("value")) value.set_value(valueText.c_str());
        } else {
            gf_addStringParameterNode(root, key, valueText);
        }
    } else {
        root = document.append_child("parameters");
        gf_addStringParameterNode(root, key, valueText);
    }
    gf_log(fmt::format("{}={}", key, valueText));
    // A failed write is only logged; the parameter object keeps its new value for the rest of the
    // run.
    if (!platform::writeFileReplacing(parametersPath(), gf_xmlText(document))) gf_log("saving xml did not work?");
}

void saveOneKey(const std::string& key, const std::string& valueText) {
    const std::lock_guard lock(parametersFileMutex);
    saveOneKeyLocked(key, valueText);
}

} // namespace

void lf_readParametersFile(const ParameterLists& lists) {
    gf_log(gf_makeBanner(70, 0, true, false, "parameters"));
    {
        // The lock spans load, changes and save. Otherwise a single-key save from another thread
        // could land in between and be overwritten by the older document.
        std::lock_guard lock(parametersFileMutex);
        pugi::xml_document document;
        if (loadKeepingBadFile(document)) {
            readExisting(document, lists);
        } else {
            createWithDefaults(lists);
        }
    }
}

void gf_saveBoolParameter(const BoolParameter& parameter) {
    saveOneKey(parameter.key, parameter.current ? "true" : "false");
}

void gf_saveIntParameter(const IntParameter& parameter) {
    saveOneKey(parameter.key, std::to_string(parameter.current.load()));
}

void gf_saveStringParameter(const StringParameter& parameter) { saveOneKey(parameter.key, parameter.currentValue()); }

void lf_storeStringParameter(StringParameter& parameter, std::string_view text) {
    // The value is set and written under the file's lock: a load from another thread comes
    // wholly before or after, and never puts the file's old value between the two.
    const std::lock_guard lock(parametersFileMutex);
    parameter.setCurrent(text);
    // The mutex is not recursive, so calling saveOneKey here would lock it a second time. The
    // text's own mutex is taken inside the file's lock, the same order as in a full read.
    saveOneKeyLocked(parameter.key, parameter.currentValue());
}

bool gf_toggleBoolParameter(platform::HWND parent, std::uint16_t controlId, BoolParameter& parameter) {
    // An id of another control changes nothing and returns false, which tells the caller that this
    // parameter did not handle it.
    if (controlId != parameter.controlId) return false;
    const bool wasChecked =
        platform::SendMessage(platform::GetDlgItem(parent, controlId), platform::BM_GETCHECK, 0, 0) ==
        platform::BST_CHECKED;
    // A box created with BS_CHECKBOX does not change its mark when clicked, so the new state is
    // set by hand: a checked box becomes unchecked and `current` false.
    platform::SendMessage(platform::GetDlgItem(parent, controlId), platform::BM_SETCHECK,
                          wasChecked ? platform::BST_UNCHECKED : platform::BST_CHECKED, 0);
    parameter.current = !wasChecked;
    // Saving comes last because it reads `current`, and it takes the file's lock only after the
    // window messages are done.
    gf_saveBoolParameter(parameter);
    return true;
}

} // namespace kiv
