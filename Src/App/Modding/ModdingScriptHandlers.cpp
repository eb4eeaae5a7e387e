/*
 * Passes the files of a mod's components on to the application's modding object: import files,
 * gameplay scripts and user interface files. The shared base fetches the services in
 * BeginApplyComponents and forgets them in EndApplyComponents; ApplyComponent works only between
 * the two, for one component row at a time. Each handler finds the owning mod, lists the
 * component's files, resolves them against that mod and registers the result.
 */
#include "App/Modding/ModdingScriptHandlers.h"

#include "App/Modding/AppModdingFramework.h"
#include "Modding/FilePath.h"
#include "Modding/FileService.h"
#include "Modding/PropertiesService.h"

#include <string>

namespace App
{
namespace
{
constexpr char kListingFailed[] = "There was a problem enumerating files from a component.";
constexpr char kNoModHandle[] = "Could not deduce mod handle from component handle.";

// The framework, the application's modding object and the file service of one apply run.
class FileComponentHandler : public Modding::IComponentHandler
{
public:
    // Only the pointer is kept, so kind must outlive the handler; the derived classes pass string
    // literals.
    explicit FileComponentHandler(const char* kind) : m_kind(kind) {}

    bool BeginApplyComponents(Modding::IFramework* framework) override
    {
        if (!framework)
            return false;
        // Stored before the checks because LogMissing writes through it. If a check then fails,
        // one of the other pointers is null and Ready() keeps ApplyComponent from running.
        m_framework = framework;
        m_app = AppModdingFramework::GetInstance();
        m_files = framework->GetFileService();
        if (!m_app)
        {
            LogMissing("App-side Modding framework");
            return false;
        }
        if (!m_files)
        {
            LogMissing("Modding File service");
            return false;
        }
        return true;
    }
    bool EndApplyComponents() override
    {
        // These pointers are borrowed: they are cleared so that no later call uses them, and
        // nothing is released.
        m_framework = nullptr;
        m_app = nullptr;
        m_files = nullptr;
        return true;
    }

protected:
    void LogMissing(const char* what)
    {
        // For kind "ImportFile" and a missing file service this reads "ImportFile Components
        // require the Modding File service which cannot be found."
        m_framework->LogError(
            (std::string(m_kind) + " Components require the " + what + " which cannot be found.").c_str());
    }
    // True only inside a run whose begin step found everything; ListFiles relies on it and does no
    // null checks of its own.
    bool Ready() const { return m_framework && m_app && m_files; }
    // The component's listed files; false (logged) when they cannot be listed. An empty list
    // is warned about and still true.
    bool ListFiles(uint32_t componentRowId, Modding::FilePathList& paths)
    {
        if (!m_files->ListPathsByComponentRowId(componentRowId, paths))
        {
            m_framework->LogError(kListingFailed);
            return false;
        }
        if (paths.empty())
            m_framework->LogWarning((std::string("No files were specified in the ") + m_kind + " component.").c_str());
        return true;
    }

    const char* m_kind;
    Modding::IFramework* m_framework = nullptr;
    AppModdingFramework* m_app = nullptr;
    Modding::FileService* m_files = nullptr;
};

// Registers the component's files by resolved path, whatever their extension. An empty list ends
// in true after the warning from ListFiles.
class ImportFilesHandler final : public FileComponentHandler
{
public:
    ImportFilesHandler() : FileComponentHandler("ImportFile") {}
    bool ApplyComponent(uint32_t componentRowId) override
    {
        if (!Ready())
            return false;
        uint32_t modRowId = 0;
        if (!m_framework->GetModRowIdByComponentRowId(componentRowId, modRowId))
        {
            m_framework->LogError(kNoModHandle);
            return false;
        }
        Modding::FilePathList paths;
        if (!ListFiles(componentRowId, paths))
            return false;
        for (const Modding::FilePath& listed : paths)
        {
            Modding::FilePath resolved;
            // A file that does not resolve is skipped without a message, and the rest are still
            // added.
            if (m_files->GetModFilePath(modRowId, listed, resolved))
                m_app->AddImportFile(resolved.GetWide());
        }
        return true;
    }
};

// Registers a component's Lua script under the component's row id. Unlike the import handler it
// fails on an empty list, because it needs a first file.
class GameplayScriptsHandler final : public FileComponentHandler
{
public:
    GameplayScriptsHandler() : FileComponentHandler("GameplayScript") {}
    bool ApplyComponent(uint32_t componentRowId) override
    {
        if (!Ready())
            return false;
        uint32_t modRowId = 0;
        if (!m_framework->GetModRowIdByComponentRowId(componentRowId, modRowId))
            return false;
        Modding::FilePathList paths;
        if (!ListFiles(componentRowId, paths) || paths.empty())
            return false;
        // One script per component: the first listed file.
        Modding::FilePath resolved;
        // A path that does not resolve registers nothing and is not reported as a failure of the
        // component.
        if (!m_files->GetModFilePath(modRowId, paths.front(), resolved))
            return true;
        // The extension is tested on the resolved path. Another extension is logged as an error,
        // yet the component still counts as applied.
        if (Modding::FilePath::HasExtension(resolved, ".lua"))
        {
            m_framework->LogMessage((std::string("GameplayScripts - Registering ") + resolved.GetUtf8()).c_str());
            m_app->AddGameplayScript(componentRowId, resolved);
        }
        else
            m_framework->LogError("GameplayScript components require only .lua files to be specified.");
        return true;
    }
};

// Registers the component's .xml files under the context named by its "Context" property, so it
// needs the properties service on top of what the base fetches.
class UserInterfaceHandler final : public FileComponentHandler
{
public:
    UserInterfaceHandler() : FileComponentHandler("UserInterface") {}
    bool BeginApplyComponents(Modding::IFramework* framework) override
    {
        // The base runs first: it rejects a null framework before the next line uses it, and it
        // sets the pointer LogMissing needs.
        if (!FileComponentHandler::BeginApplyComponents(framework))
            return false;
        m_properties = framework->GetPropertiesService();
        if (!m_properties)
        {
            LogMissing("Modding Properties service");
            return false;
        }
        return true;
    }
    bool EndApplyComponents() override
    {
        // Cleared along with the base's pointers, so that both halves of the check in
        // ApplyComponent fail after a run.
        m_properties = nullptr;
        return FileComponentHandler::EndApplyComponents();
    }
    bool ApplyComponent(uint32_t componentRowId) override
    {
        // Ready() covers the base's pointers only, and those may all be set when the properties
        // service was missing.
        if (!Ready() || !m_properties)
            return false;
        uint32_t modRowId = 0;
        if (!m_framework->GetModRowIdByComponentRowId(componentRowId, modRowId))
        {
            m_framework->LogError(kNoModHandle);
            return false;
        }
        std::string context;
        // Checked before the files are listed, since without a context none of them could be
        // registered.
        if (!m_properties->GetComponentProperty(componentRowId, "Context", context))
        {
            m_framework->LogError("UserInterface component requires 'Context' to be specified.");
            return false;
        }
        Modding::FilePathList paths;
        if (!ListFiles(componentRowId, paths))
            return false;
        for (const Modding::FilePath& listed : paths)
        {
            // A file of another type is logged and skipped; the component's remaining files still
            // go through.
            if (!Modding::FilePath::HasExtension(listed, ".xml"))
            {
                m_framework->LogError("UserInterface components require only the .xml file to be specified.");
                continue;
            }
            Modding::FilePath resolved;
            if (!m_files->GetModFilePath(modRowId, listed, resolved))
                continue;
            // The context path is the file's full path without its extension.
            std::string contextPath = resolved.GetUtf8();
            // "C:/Mods/A/Panel.xml" becomes "C:/Mods/A/Panel". Searching from the end leaves dots
            // in folder names alone.
            const size_t dot = contextPath.rfind('.');
            if (dot != std::string::npos)
                contextPath.resize(dot);
            // The listed path and the context path differ: the first is as the mod names it, the
            // second is resolved and has no extension.
            m_app->AddUserInterface(componentRowId, context.c_str(), listed, contextPath.c_str());
        }
        return true;
    }

private:
    Modding::PropertiesService* m_properties = nullptr;
};
} // namespace

// The new handler holds only its kind; its services arrive with BeginApplyComponents.
Modding::IComponentHandler* CreateImportFilesHandler()
{
    return new ImportFilesHandler();
}

Modding::IComponentHandler* CreateGameplayScriptsHandler()
{
    return new GameplayScriptsHandler();
}

Modding::IComponentHandler* CreateUserInterfaceHandler()
{
    return new UserInterfaceHandler();
}
} // namespace App
