// The logon's checks before it runs and the outcome dialogue after it: which call flags a
// logon may carry in the current login state, and which title and body tell the player how
// the logon ended.
#include "Tamber/Framework/Logger.h"
#include "Tamber/SSO/SSO_API.h"

#include <optional>

namespace tamber {

namespace {

constexpr uint32_t kAnyMode = TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK | TAMBER_LOGON_UNLINK | TAMBER_LOGON_UPGRADE;
// These three need an existing logon: validateLogonFlags answers -108 for them in any login state
// but 1, while CREATE alone can still pass there.
constexpr uint32_t kLinkModes = TAMBER_LOGON_LINK | TAMBER_LOGON_UNLINK | TAMBER_LOGON_UPGRADE;

// Each round clears the lowest set bit, so the loop runs once per set bit: binary 1010 becomes
// 1000, then 0, and the count is 2.
int bitCount(uint32_t bits)
{
    int count = 0;
    for (; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

// The mode that picks titles: link, unlink or upgrade when set, else 4 in platform mode.
uint32_t titleMode(uint32_t flags)
{
    // The link bits win over platform mode, so LINK together with PLATFORM gives LINK. Two link
    // bits at once come back combined and match no single case in the switches below.
    if ((flags & kLinkModes) != 0)
        return flags & kLinkModes;
    return (flags & TAMBER_LOGON_PLATFORM) != 0 ? TAMBER_LOGON_PLATFORM : 0;
}

// CREATE is tested before the other modes. Together with LINK it has titles of its own; with
// anything else it uses the plain create titles.
const char* titleKey(uint32_t flags, bool success)
{
    const uint32_t mode = titleMode(flags);
    if ((flags & TAMBER_LOGON_CREATE) != 0)
        return mode == TAMBER_LOGON_LINK ? (success ? "Status_Title_Success_Create_Link" : "Status_Title_Create_Link")
                                         : (success ? "Status_Title_Success_Create" : "Status_Title_Create");
    switch (mode) {
    case TAMBER_LOGON_PLATFORM:
        return success ? "Status_Title_Success_1ST" : "Status_Title_1ST";
    case TAMBER_LOGON_LINK:
        return success ? "Status_Title_Success_Link" : "Status_Title_Link";
    case TAMBER_LOGON_UNLINK:
        return success ? "Status_Title_Success_Unlink" : "Status_Title_Unlink";
    case TAMBER_LOGON_UPGRADE:
        return success ? "Status_Title_Success_Upgrade" : "Status_Title_Upgrade";
    default:
        return success ? "Status_Title_Success" : "Status_Title";
    }
}

// The body kinds share one number space with the values of titleMode. A platform logon therefore
// arrives as TAMBER_LOGON_PLATFORM, not as kBodyLogon, and lands in the default branches.
constexpr uint32_t kBodyLogon = 0;
// Must differ from the three link flags, because the switches below use all four as case labels
// and duplicates would not compile.
constexpr uint32_t kBodyCreate = 1;
constexpr uint32_t kBodyLink = TAMBER_LOGON_LINK;
constexpr uint32_t kBodyUnlink = TAMBER_LOGON_UNLINK;
constexpr uint32_t kBodyUpgrade = TAMBER_LOGON_UPGRADE;

// The generic failure text for a kind of logon, used wherever a result has no wording of its own.
// Plain and platform logons share the default.
const char* failBody(uint32_t body)
{
    switch (body) {
    case kBodyCreate:
        return "Status_Body_CreateFail";
    case kBodyLink:
        return "Status_Body_LinkFail";
    case kBodyUnlink:
        return "Status_Body_UnlinkFail";
    case kBodyUpgrade:
        return "Status_Body_UpgradeFail";
    default:
        return "Status_Body_LogonFail";
    }
}

// True only for the four kinds that alter an account. For those, being merely logged on still
// counts as a failure in partialStatusText.
bool changesAccount(uint32_t body)
{
    return body == kBodyCreate || body == kBodyLink || body == kBodyUnlink || body == kBodyUpgrade;
}

using Text = SSO_API::LogonStatusText;

// The last two values choose the failure title and keep the row visible under
// COMMON_FAILURE_STATUS_ONLY.
Text failure(const char* line, const char* body, Text::Form form = Text::kPlain)
{
    return {line, body, form, false, false};
}
// With hiddenWhenFailureOnly set, showLogonStatus drops the dialogue when the caller asked for
// failures only. Without it, the success is shown even then.
Text success(const char* line, const char* body, bool hiddenWhenFailureOnly)
{
    return {line, body, Text::kPlain, true, hiddenWhenFailureOnly};
}

// Shared by 13 and -4, which differ only in their log line. Only a plain logon and a link have a
// special text; a platform logon gets Status_Body_LogonFail through failBody.
Text notVerified(const char* line, uint32_t body)
{
    if (body == kBodyLogon)
        return failure(line, "Status_Body_LogonFailedNotVerified");
    if (body == kBodyLink)
        return failure(line, "Status_Body_LinkFailedNotVerified");
    return failure(line, failBody(body));
}

Text otherFailure(int32_t choice, uint32_t body)
{
    // The null body key makes showLogonStatus log the line and stop, so a choice of 0 brings up no
    // dialogue.
    if (choice == 0)
        return failure("SSO_API::Logon(): Failed...", nullptr);
    return failure("SSO_API::Logon(): Failed...", failBody(body), Text::kOffline);
}

// The fallback for results of 0 and above that no table names. Create, link and unlink are
// reported even to callers who want failures only; upgrade and logon are not.
Text plainSuccess(uint32_t body)
{
    constexpr const char* line = "SSO_API::Logon(): Success...";
    switch (body) {
    case kBodyCreate:
        return success(line, "Status_Body_CreateSuccess", false);
    case kBodyLink:
        return success(line, "Status_Body_LinkSuccess", false);
    case kBodyUnlink:
        return success(line, "Status_Body_UnlinkSuccess", false);
    case kBodyUpgrade:
        return success(line, "Status_Body_UpgradeSuccess", true);
    default:
        return success(line, "Status_Body_LogonSuccess", true);
    }
}

// The rows of a logon, link, unlink or upgrade: with CREATE these results fall to the rows below.
std::optional<Text> accountStatusText(int32_t result, uint32_t body)
{
    switch (result) {
    case 13:
        return notVerified("SSO_API::Logon(): Success...Not Verified...", body);
    case -114:
        return failure("SSO_API::Logon(): Failed...Whitelist Failed...", "Status_Body_PortvaneWhitelisted");
    case -113:
        return failure("SSO_API::Logon(): Failed...At Capacity...", "Status_Body_PortvaneAtCapacity");
    case -107:
        return failure("SSO_API::Logon(): Failed...App Blocked...", "Status_Body_PortvaneIsBanned");
    case -10:
        // The account wording covers plain logon and link. Unlink, upgrade and platform logons get
        // the player wording.
        return failure("SSO_API::Logon(): Failed...Banned...", body == kBodyLogon || body == kBodyLink
                                                                   ? "Status_Body_AccountBanned"
                                                                   : "Status_Body_PlayerBanned");
    case -8:
        return failure("SSO_API::Logon(): Failed...myZeph account already linked to someone...",
                       body == kBodyLink ? "Status_Body_LinkFailInUse" : failBody(body));
    case -4:
        return notVerified("SSO_API::Logon(): Failed...Not Verified...", body);
    case -3: {
        const char* text = body == kBodyLogon  ? "Status_Body_LogonFailLocked"
                           : body == kBodyLink ? "Status_Body_LinkFailLocked"
                                               : failBody(body);
        return failure("SSO_API::Logon(): Failed...Locked...", text);
    }
    case 11: {
        constexpr const char* line =
            "SSO_API::Logon(): Success, but...myZeph account is already linked to something...";
        // One result, opposite outcomes: a plain logon still succeeds although the account is
        // linked elsewhere, while link, unlink and upgrade did not get what they asked for.
        switch (body) {
        case kBodyLogon:
            return success(line, "Status_Body_LogonSuccess", false);
        case kBodyLink:
            return failure(line, "Status_Body_LinkFailInUse");
        case kBodyUnlink:
            return failure(line, "Status_Body_UnlinkFail");
        case kBodyUpgrade:
            // Built by hand because neither helper gives this mix: a failure title on a dialogue
            // that is still hidden under COMMON_FAILURE_STATUS_ONLY.
            return Text{line, "Status_Body_UpgradeFail", Text::kPlain, false, true};
        default:
            return success(line, "Status_Body_LogonSuccess", true);
        }
    }
    default:
        return std::nullopt;
    }
}

// Failures every kind of logon names.
std::optional<Text> failedStatusText(int32_t result, uint32_t body)
{
    switch (result) {
    case -110:
        return failure("SSO_API::Logon(): Failed Offline", "Status_Body_Offline");
    case -7:
        return failure("SSO_API::Logon(): Failed...Already Linked to a myZeph account...",
                       body == kBodyLink ? "Status_Body_LinkFailAlreadyLinked" : failBody(body));
    case -12: {
        constexpr const char* line =
            "SSO_API::Logon(): Error user is not old enough for 1st Party Mode or Full/myZeph Account Logon";
        if (body == kBodyCreate)
            return failure(line, "Status_Body_CreateFailAge");
        // Create has already returned, so the test separates link, unlink and upgrade from the
        // logons, which have an age text of their own.
        return failure(line, changesAccount(body) ? failBody(body) : "Status_Body_LogonFailAge");
    }
    case -11: {
        constexpr const char* line = "SSO_API::Logon(): Error user did not agree to legal agreements, anonymous is "
                                     "turned off or not 1st Party mode";
        // Unlink is the only kind here with a plain text; the others take theirs through
        // getManifestString, which is also told whether the legacy terms apply.
        switch (body) {
        case kBodyLink:
            return failure(line, "Status_Body_LinkFailLegal", Text::kManifest);
        case kBodyUnlink:
            return failure(line, "Status_Body_UnlinkFail");
        case kBodyUpgrade:
            return failure(line, "Status_Body_UpgradeFailLegal", Text::kManifest);
        default:
            return failure(line, "Status_Body_LogonFailLegal", Text::kManifest);
        }
    }
    default:
        return std::nullopt;
    }
}

// Signed on, but short of what was asked (or anonymously, or from cached credentials).
std::optional<Text> partialStatusText(int32_t result, uint32_t body)
{
    switch (result) {
    case 10: {
        constexpr const char* line = "SSO_API::Logon(): Success, but...Already Linked to a myZeph account...";
        // The same result reads differently by kind: after a create the body tells that the
        // account was made but the link failed, while an unlink counts as a success.
        switch (body) {
        case kBodyCreate:
            return failure(line, "Status_Body_CreateSuccessLinkFail");
        case kBodyLink:
            return failure(line, "Status_Body_LinkFailAlreadyLinked");
        case kBodyUnlink:
            return success(line, "Status_Body_UnlinkSuccess", true);
        case kBodyUpgrade:
            return Text{line, "Status_Body_UpgradeFail", Text::kPlain, false, true};
        default:
            return success(line, "Status_Body_LogonSuccess", true);
        }
    }
    case 12: {
        constexpr const char* line = "SSO_API::Logon(): User failed age gate, Anonymous logon successful...";
        switch (body) {
        case kBodyCreate:
            return failure(line, "Status_Body_CreateFailAge");
        case kBodyUnlink:
            return failure(line, "Status_Body_UnlinkFail");
        case kBodyUpgrade:
            return failure(line, "Status_Body_UpgradeFailAge");
        default:
            return failure(line, "Status_Body_LogonFailAge");
        }
    }
    case 9: {
        constexpr const char* line = "SSO_API::Logon(): User failed legal agreement, Anonymous logon successful.";
        // The player is signed on anonymously, which is enough for a logon or an unlink but not
        // for create, link or upgrade.
        switch (body) {
        case kBodyUnlink:
            return success(line, "Status_Body_UnlinkSuccess", true);
        case kBodyCreate:
        case kBodyLink:
        case kBodyUpgrade:
            return failure(line, failBody(body));
        default:
            return success(line, "Status_Body_LogonSuccess", true);
        }
    }
    case 6:
    case 7:
    case 8: {
        constexpr const char* line = "SSO_API::Logon(): Error on LINK/UNLINK/CREATE, user still logged in.";
        // The player stays logged in, yet the requested change failed, so the failure is shown for
        // account changes. For any other kind the logon itself is the outcome.
        if (changesAccount(body))
            return failure(line, failBody(body), Text::kOffline);
        return success(line, "Status_Body_LogonSuccess", true);
    }
    case 5:
        if (changesAccount(body))
            return failure("SSO_API::Logon(): Used logged in anonymously.", failBody(body));
        return success("SSO_API::Logon(): Used logged in anonymously.", "Status_Body_LogonSuccessAnonymous", true);
    case 100:
        // A cached logon cannot have changed an account, so result 100 after a LINK reads
        // Status_Body_LinkFail, while a plain logon gets the offline success text, shown even to
        // callers who want failures only.
        if (changesAccount(body))
            return failure("SSO_API::Logon(): Used logged in via cached credentials.", failBody(body));
        return success("SSO_API::Logon(): Used logged in via cached credentials.", "Status_Body_OfflineLogonSuccess",
                       false);
    default:
        return std::nullopt;
    }
}

} // namespace

// Lets the offline check in the other source use the same title choice as the logon dialogue.
const char* SSO_API::statusTitleKey(uint32_t flags, bool success)
{
    return titleKey(flags, success);
}

// Returns 0 when the logon may go ahead, otherwise a negative result. The first matching check
// wins, so their order decides which error the caller sees when several rules are broken.
int32_t SSO_API::validateLogonFlags(uint32_t flags) const
{
    const uint32_t modes = flags & kAnyMode;
    if (m_sessionStatus.isCached && (flags & 0x39) != 0) {
        // Refused once the logon runs, with its dialogue.
        Logger::log(4, "Logon: In cached mode you may not CREATE, LINK, UPGRADE or UNLINK accounts");
        // The 0 lets the call through although the combination is not allowed, and it comes before
        // the checks below, so none of their errors is given in cached mode.
        return 0;
    }
    if ((flags & TAMBER_LOGON_PLATFORM) != 0 && (flags & TAMBER_LOGON_MERGED_AGE_GATE) != 0) {
        Logger::log(4, "Logon: Trying to Logon in 1st Party mode with a merged age gate is invalid.");
        return -103;
    }
    const int32_t state = getLoginState();
    // Both COMMON_SILENT and TOKEN_ONLY rule out asking the player, and either one makes the logon
    // non-interactive.
    const bool interactive = (flags & (COMMON_SILENT | TAMBER_LOGON_TOKEN_ONLY)) == 0;
    if (modes != 0 && state != 1) {
        // Tested before the interactive check, so a silent LINK without a logon gives -108, not
        // -9. CREATE combined with LINK gives -108 as well.
        if ((modes & kLinkModes) != 0) {
            Logger::log(3, "Logon: Trying to link/upgrade/unlink without being logged in is an error.");
            return -108;
        }
        if (!interactive) {
            Logger::log(3, "Logon: Trying to create with SILENT or TOKEN ONLY mode is an error.");
            return -9;
        }
        return 0;
    }
    if (modes != 0) {
        // UNLINK is left out of the mask, since a full account (type 3) may still be unlinked.
        if (activeRecord().accountType == 3 &&
            (modes & (TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK | TAMBER_LOGON_UPGRADE)) != 0) {
            Logger::log(3, "Logon: Trying to create/link/upgrade when already full account is an error.");
            return -5;
        }
        if ((modes & (TAMBER_LOGON_LINK | TAMBER_LOGON_UPGRADE)) != 0 && (flags & TAMBER_LOGON_PLATFORM) == 0) {
            Logger::log(3, "Logon: Trying to link or upgrade without 1st Party Mode is an error");
            return -1;
        }
        // Only reached in login state 1. UNLINK with CREATE counts 2 and gives -1, provided the
        // account is not full; a full one has already returned -5.
        if (bitCount(modes) >= 2) {
            Logger::log(3, "Logon: Trying to mix multiple modes (any of link/upgrade/unlink/create) is an error.");
            return -1;
        }
        if (!interactive) {
            Logger::log(3, "Logon: Trying to create/link/unlink/upgrade  without interactive mode is an error.");
            return -9;
        }
        return 0;
    }
    // No mode bit is set here, so this is a plain logon, which is refused in any state above 0.
    if (state > 0) {
        Logger::log(3, "Logon: Trying to Logon while already logged on is an error.");
        return -5;
    }
    return 0;
}

// Searches the tables from the most specific to the most general and takes the first row found.
// For LINK with PLATFORM and result -7, the account table has no row, and the next one gives
// Status_Body_LinkFailAlreadyLinked.
SSO_API::LogonStatusText SSO_API::logonStatusText(int32_t result, int32_t choice, uint32_t flags)
{
    const bool create = (flags & TAMBER_LOGON_CREATE) != 0;
    const uint32_t body = create ? kBodyCreate : titleMode(flags);
    // Create skips this table, so its results fall through: 13 ends as a create success, and -3
    // ends in otherFailure.
    if (!create)
        if (std::optional<Text> text = accountStatusText(result, body))
            return *text;
    if (std::optional<Text> text = failedStatusText(result, body))
        return *text;
    if (std::optional<Text> text = partialStatusText(result, body))
        return *text;
    if (result < 0)
        return otherFailure(choice, body);
    return plainSuccess(body);
}

// Logs first and decides afterwards whether to show anything, so the log has the outcome even for
// silent logons or those without a listener.
void SSO_API::showLogonStatus(SSO_Listener* target, int32_t result, int32_t choice, uint32_t flags, bool offline)
{
    Logger::log(1, "ConnectionStatus:: Result: %s, flags: %x, status: %d, offline: %s", ssoResultName(result), flags,
                choice, offline ? "true" : "false");
    const LogonStatusText text = logonStatusText(result, choice, flags);
    Logger::log(1, "%s", text.logLine);
    if ((flags & COMMON_SILENT) != 0 || text.bodyKey == nullptr || target == nullptr)
        return;
    // Lets failures pass, along with the few successes that are marked as worth showing to callers
    // who want failures only.
    if (text.hiddenWhenFailureOnly && (flags & COMMON_FAILURE_STATUS_ONLY) != 0)
        return;
    string body;
    // The form only selects how the body key is turned into text; the title and buttons are looked
    // up the same way for each form.
    switch (text.form) {
    case LogonStatusText::kManifest:
        body = getManifestString((flags & TAMBER_LOGON_LEGACY_TOS) != 0, text.bodyKey);
        break;
    case LogonStatusText::kOffline:
        body = getOfflineString(offline, text.bodyKey);
        break;
    default:
        body = getString(text.bodyKey);
        break;
    }
    const string title = getString(titleKey(flags, text.successTitle));
    const string buttons = getString("Status_Buttons");
    // Only the polling receiver has the separate platform call. Without the platform flag it gets
    // the ordinary one, like any other listener.
    if (target == &pollingReceiver && (flags & TAMBER_LOGON_PLATFORM) != 0)
        pollingReceiver.platformConnectionStatus(title.c_str(), body.c_str(), buttons.c_str());
    else
        target->ConnectionStatus(title.c_str(), body.c_str(), buttons.c_str());
}

} // namespace tamber
