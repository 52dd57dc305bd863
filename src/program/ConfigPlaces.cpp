/*
 * Builds the ordered lists of folders in which configuration files are looked for, and tells from
 * Windows access lists who could alter such a file. ofThisProcess() fills the places once,
 * including whether the process is privileged, and the folder lists and requireTrusted() then
 * depend on that flag. A check goes from requireTrusted() to untrustedBecause(), which runs
 * untrustedWriter() on the file and then on its folder. Reasons travel as text, and an empty
 * string means that nothing was found. Outside Windows the access checks compile to empty results.
 */
#include "program/ConfigPlaces.h"

#include "program/Settings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <memory>
#endif

namespace program {

namespace {

#ifdef Q_OS_WIN
// For memory that the Windows security calls allocate with LocalAlloc: SID strings and security
// descriptors.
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
    // The SID handed out through `user` points into this buffer, so it has to outlive the call. It
    // stays valid until the same thread calls this function again.
    static thread_local unsigned char buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD size = 0;
    if (!GetTokenInformation(raw, TokenUser, buffer, sizeof buffer, &size))
        return false;
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    if (user)
        *user = sid;
    // SYSTEM counts as privileged whatever the elevation query below would say.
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
        // This account is compared in its text form, unlike the two above, which have a well-known
        // SID type.
        if (QString::fromWCharArray(text)
            == QLatin1String("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"))
            return true;
    }
    // The process's own account is accepted only while the process is privileged. In an ordinary
    // run, a file owned by the user running it is therefore still reported.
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
    // A failed query is returned as a reason, not as an empty string, so a privileged run refuses
    // a file whose permissions it cannot read.
    if (status != ERROR_SUCCESS)
        return QStringLiteral("não foi possível ler as permissões %1 (erro %2)").arg(of).arg(status);
    // `owner` and `dacl` point inside this descriptor, so it must live until the function returns.
    const std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
    // The owner is checked before the list because an owner can rewrite the access list even when
    // no entry grants it.
    if (owner && !trustedAccount(owner))
        return QStringLiteral("o dono %1 é %2").arg(of, accountName(owner));
    // A missing list grants everyone full access. An empty list is the opposite: it grants nobody
    // anything, and the loop below then finds no entry.
    if (!dacl)
        return QStringLiteral("qualquer um pode alterar %1 (não há lista de acesso)").arg(the);
    // Writing, appending, deleting, adding or removing what a folder holds,
    // and changing the access list or the owner.
    const ACCESS_MASK writes = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER
                             | GENERIC_WRITE | GENERIC_ALL;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        // Inherit-only entries act on a folder's children and not on the folder itself. Deny
        // entries are skipped, not subtracted, so a right that is both denied and allowed still
        // gets reported.
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE
            || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        // The SID is stored inside the entry itself, starting at this field.
        PSID sid = &allowed->SidStart;
        if ((allowed->Mask & writes) && !trustedAccount(sid))
            return QStringLiteral("%1 pode alterar %2").arg(accountName(sid), the);
    }
    return {};
}
#endif

// Windows takes either separator, and a folder's name in any case.
bool sameFolder(const QString& a, const QString& b)
{
    // Also drops a trailing separator: "c:/BKP/" becomes "c:/BKP" and "C:\bkp" becomes "C:/bkp",
    // equal once case is ignored.
    const auto clean = [](QString path) { return QDir::cleanPath(path.replace(QLatin1Char('\\'), QLatin1Char('/'))); };
    return clean(a).compare(clean(b), Qt::CaseInsensitive) == 0;
}

// The folder of a path written with either separator, as Windows takes
// both; empty for a bare name.
QString folderOf(const QString& path)
{
    // A separator that does not occur gives -1, so the maximum is the last one of either kind:
    // "C:\bkp/sys.txt" cuts at 6 and leaves "C:\bkp".
    const qsizetype end = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return end < 0 ? QString() : path.left(end);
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
    places.openFolder = QStringLiteral("C:\\bkp");
    // Only the answer is wanted here, not the account.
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
    // A privileged run never looks in the fallback folder, whatever its permissions are.
    if (!privileged && !fallbackFolder.isEmpty())
        folders << fallbackFolder;
    return folders;
}

QStringList ConfigPlaces::lineFileFolders(const QString& configFolder) const
{
    QStringList folders;
    if (!programData.isEmpty())
        folders << programData;
    folders << exeFolder;
    // A privileged run leaves out the open folder, and the built-in one
    // (C:\bkp on Windows) also where the places do not name it open.
    const bool open = warnedFolder(configFolder) || sameFolder(configFolder, Settings::defaults().configFolder);
    // With privileged set and openFolder "C:\bkp", a configFolder of "c:/bkp/" is left out, while
    // "D:\escola" is still added last.
    if (!configFolder.isEmpty() && !(privileged && open))
        folders << configFolder;
    return folders;
}

bool ConfigPlaces::warnedFolder(const QString& folder) const
{
    return !openFolder.isEmpty() && sameFolder(folder, openFolder);
}

QString ConfigPlaces::openFolderWarning(const QString& path) const
{
    const QString folder = folderOf(path);
    if (folder.isEmpty() || !warnedFolder(folder))
        return {};
    const QString file = QDir::toNativeSeparators(path);
    const QString target = programData.isEmpty() ? QStringLiteral("C:\\ProgramData\\Peraluz") : programData;
    // The four arguments go in one arg() call, so a "%" followed by a digit in a path is not taken
    // for a placeholder. For "C:\bkp\sys.txt" the folder has 6 characters, and mid(7) gives
    // "sys.txt" for %4.
    return QStringLiteral("O arquivo %1 foi lido de %2, uma pasta que qualquer usuário deste computador pode "
                          "alterar; a tarefa agendada não o lê. Passe-o para %3: num Prompt de Comando aberto "
                          "como administrador, copy \"%1\" \"%3\\%4\".")
        .arg(file, QDir::toNativeSeparators(openFolder), target, path.mid(folder.size() + 1));
}

void ConfigPlaces::requireTrusted(const QString& path) const
{
    if (!privileged)
        return;
    // The text found here becomes %2 of the error, so the user reads which account or permission
    // caused the refusal.
    const QString why = untrustedBecause(path);
    if (why.isEmpty())
        return;
    throw SettingsError(QStringLiteral("O arquivo %1 não foi lido: %2. Uma execução como administrador ou como SYSTEM "
                                       "só lê arquivos que apenas os administradores podem alterar (confira com "
                                       "icacls \"%1\").")
                            .arg(QDir::toNativeSeparators(path), why));
}

QStringList untrustedPlaces(const ConfigPlaces& places, const QStringList& files)
{
    QStringList found;
#ifdef Q_OS_WIN
    // Unlike requireTrusted(), this reports in ordinary runs too and raises nothing.
    for (const QString& folder : {places.programData, places.exeFolder}) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QString why = untrustedWriter(folder, QStringLiteral("da pasta"), QStringLiteral("a pasta"));
        if (!why.isEmpty())
            found << QDir::toNativeSeparators(folder) + QStringLiteral(": ") + why;
    }
    for (const QString& file : files) {
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        // This looks at the file's folder as well, so one open folder can appear both on its own
        // line and as the reason for a file inside it.
        const QString why = untrustedBecause(file);
        if (!why.isEmpty())
            found << QDir::toNativeSeparators(file) + QStringLiteral(": ") + why;
    }
#else
    Q_UNUSED(places);
    Q_UNUSED(files);
#endif
    return found;
}

QString untrustedBecause(const QString& path)
{
#ifdef Q_OS_WIN
    const QString file = untrustedWriter(path, QStringLiteral("do arquivo"), QStringLiteral("o arquivo"));
    if (!file.isEmpty())
        return file;
    // Whoever can add and delete in the folder can replace the file, however strict the file's own
    // list is. Only the immediate folder is examined, not those above it.
    return untrustedWriter(QFileInfo(path).absolutePath(), QStringLiteral("da pasta do arquivo"),
                           QStringLiteral("a pasta do arquivo"));
#else
    Q_UNUSED(path);
    return {};
#endif
}

} // namespace program
