#include "program/ConfigPlaces.h"

#include "program/Settings.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <memory>
#endif

namespace program {

namespace {

#ifdef Q_OS_WIN
struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

struct CloseToken {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

QString accountName(PSID sid)
{
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        const QString user = QString::fromWCharArray(name);
        return domainSize > 0 ? QString::fromWCharArray(domain) + QLatin1Char('\\') + user : user;
    }
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return QStringLiteral("?");
    const std::unique_ptr<void, LocalFreeDeleter> owned(text);
    return QString::fromWCharArray(text);
}

// The token of this process when it runs as SYSTEM or elevated: its user
// is an administrator.
bool processIsPrivileged(PSID* user)
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return false;
    const std::unique_ptr<void, CloseToken> token(raw);
    static thread_local unsigned char buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD size = 0;
    if (!GetTokenInformation(raw, TokenUser, buffer, sizeof buffer, &size))
        return false;
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    if (user)
        *user = sid;
    if (IsWellKnownSid(sid, WinLocalSystemSid))
        return true;
    TOKEN_ELEVATION elevation{};
    return GetTokenInformation(raw, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
}

// The administrators, the system, the installer service, and the
// administrator this privileged process runs as.
bool trustedAccount(PSID sid)
{
    if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid))
        return true;
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(sid, &text)) {
        const std::unique_ptr<void, LocalFreeDeleter> owned(text);
        if (QString::fromWCharArray(text)
            == QLatin1String("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"))
            return true;
    }
    PSID self = nullptr;
    return processIsPrivileged(&self) && self && EqualSid(sid, self);
}

// Who besides the trusted accounts can change what is at path: `of` and
// `the` name it ("do arquivo", "o arquivo").
QString untrustedWriter(const QString& path, const QString& of, const QString& the)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    const DWORD status = GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT,
                                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                               &dacl, nullptr, &raw);
    if (status != ERROR_SUCCESS)
        return QStringLiteral("não foi possível ler as permissões %1 (erro %2)").arg(of).arg(status);
    const std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
    if (owner && !trustedAccount(owner))
        return QStringLiteral("o dono %1 é %2").arg(of, accountName(owner));
    if (!dacl)
        return QStringLiteral("qualquer um pode alterar %1 (não há lista de acesso)").arg(the);
    // Writing, appending, deleting, adding or removing what a folder holds,
    // and changing the access list or the owner.
    const ACCESS_MASK writes = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER
                             | GENERIC_WRITE | GENERIC_ALL;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE
            || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        PSID sid = &allowed->SidStart;
        if ((allowed->Mask & writes) && !trustedAccount(sid))
            return QStringLiteral("%1 pode alterar %2").arg(accountName(sid), the);
    }
    return {};
}
#endif

bool sameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

} // namespace

ConfigPlaces ConfigPlaces::ofThisProcess(const QString& exeFolder)
{
    ConfigPlaces places;
    places.exeFolder = exeFolder;
    places.fallbackFolder = Settings::defaults().configFolder;
#ifdef Q_OS_WIN
    // Set by Windows for every process, SYSTEM's included.
    QString common = qEnvironmentVariable("ProgramData");
    if (common.isEmpty())
        common = QStringLiteral("C:\\ProgramData");
    places.programData = QDir::toNativeSeparators(QDir(common).filePath(QStringLiteral("Peraluz")));
    places.privileged = processIsPrivileged(nullptr);
#endif
    return places;
}

QStringList ConfigPlaces::settingsFolders() const
{
    QStringList folders;
    if (!programData.isEmpty())
        folders << programData;
    folders << exeFolder;
    if (!privileged && !fallbackFolder.isEmpty())
        folders << fallbackFolder;
    return folders;
}

QStringList ConfigPlaces::lineFileFolders(const QString& configFolder) const
{
    QStringList folders{exeFolder};
    const bool builtIn = sameFolder(configFolder, Settings::defaults().configFolder);
    if (privileged) {
        if (!programData.isEmpty())
            folders << programData;
        if (!configFolder.isEmpty() && !builtIn)
            folders << configFolder;
        return folders;
    }
    if (!configFolder.isEmpty())
        folders << configFolder;
    if (!programData.isEmpty())
        folders << programData;
    return folders;
}

void ConfigPlaces::requireTrusted(const QString& path) const
{
    if (!privileged)
        return;
    const QString why = untrustedBecause(path);
    if (why.isEmpty())
        return;
    throw SettingsError(QStringLiteral("O arquivo %1 não foi lido: %2. Uma execução como administrador ou como SYSTEM "
                                       "só lê arquivos que apenas os administradores podem alterar (confira com "
                                       "icacls \"%1\").")
                            .arg(QDir::toNativeSeparators(path), why));
}

QString untrustedBecause(const QString& path)
{
#ifdef Q_OS_WIN
    const QString file = untrustedWriter(path, QStringLiteral("do arquivo"), QStringLiteral("o arquivo"));
    if (!file.isEmpty())
        return file;
    return untrustedWriter(QFileInfo(path).absolutePath(), QStringLiteral("da pasta do arquivo"),
                           QStringLiteral("a pasta do arquivo"));
#else
    Q_UNUSED(path);
    return {};
#endif
}

} // namespace program
