#include "ftp/CurlSftpClient.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ftp/AtomicPublish.h"
#include "ftp/CurlErrors.h"
#include "ftp/FtpReply.h"
#include "ftp/ListParser.h"
#include "ftp/LocalFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace zun::ftp {

struct CurlSftpClient::Perform : CurlTransfer {
  bool fileTime = false;
  std::vector<std::string> quotes;
};

namespace {

FtpError Fail(int code, std::string message = {}) { return FtpError{code, std::move(message)}; }

int KeyFunction(CURL*, const curl_khkey*, const curl_khkey* found, enum curl_khmatch, void* self) {
  return CurlSftpClient::KeyCallback(found, self);
}

// A path as one argument of libcurl's SFTP commands.
std::string QuotedPath(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A private key protected by a passphrase: PEM with ENCRYPTED, or OpenSSH's own format with a
// cipher other than "none".
bool KeyNeedsPassphrase(const std::string& text) {
  if (text.find("ENCRYPTED") != std::string::npos) return true;
  const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
  const size_t at = text.find(begin);
  if (at == std::string::npos) return false;
  const size_t end = text.find("-----END", at + begin.size());
  std::string base64;
  for (size_t i = at + begin.size(); i < end && i < text.size(); ++i)
    if (text[i] != '\n' && text[i] != '\r' && text[i] != ' ') base64 += text[i];
  std::string blob;
  if (!Base64Decode(base64, blob)) return false;
  const std::string magic("openssh-key-v1\0", 15);
  if (blob.compare(0, magic.size(), magic) != 0) return false;
  return KeyTypeOf(std::string_view(blob).substr(magic.size())) != "none";
}

}  // namespace

CurlSftpClient::CurlSftpClient(CurlTimeouts timeouts) : timeouts_(timeouts) {}

CurlSftpClient::~CurlSftpClient() {
  notice_ = nullptr;
  Disconnect();
}

FtpError CurlSftpClient::Initialize() {
  std::string reason;
  if (!InitializeCurl(reason)) return Fail(kFtpConnectionAborted, reason);
  return {};
}

void CurlSftpClient::Notice(FtpNoticeKind kind, std::string address, int64_t bytes) {
  if (notice_) notice_(FtpNotice{kind, std::move(address), bytes});
}

int CurlSftpClient::KeyCallback(const void* foundPtr, void* selfPtr) {
  auto* self = static_cast<CurlSftpClient*>(selfPtr);
  const auto* found = static_cast<const curl_khkey*>(foundPtr);
  self->keyBlob_.assign(found->key, found->len ? found->len : std::strlen(found->key));
  std::string fileText;
  if (!self->settings_.KnownHosts.empty()) ReadFileBytes(self->settings_.KnownHosts, fileText);
  switch (CheckHostKey(fileText, self->hostName_, self->port_, self->keyBlob_)) {
    case HostKeyStatus::Known: self->keyCheck_ = KeyCheck::Known; break;
    case HostKeyStatus::Unknown: self->keyCheck_ = KeyCheck::Unknown; break;
    case HostKeyStatus::Changed: self->keyCheck_ = KeyCheck::Changed; break;
  }
  if (!self->connectedNoticed_) self->Notice(FtpNoticeKind::ReceivingResponse);
  self->connectedNoticed_ = true;
  return self->keyCheck_ == KeyCheck::Known ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

int CurlSftpClient::DebugCallback(void*, int type, char* data, size_t size, void* selfPtr) {
  if (type != CURLINFO_TEXT) return 0;
  auto* self = static_cast<CurlSftpClient*>(selfPtr);
  const std::string_view text = WithoutLineEnd(std::string_view(data, size));
  const auto after = [&text](std::string_view prefix) -> std::string_view {
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : std::string_view();
  };
  if (text == "Authentication complete") ++self->logins_;
  if (auto methods = after("SSH authentication methods available: "); !methods.empty())
    self->authMethods_ = std::string(methods);
  if (auto why = after("SSH public key authentication failed: "); !why.empty()) self->keyFailure_ = std::string(why);
  return 0;
}

size_t CurlSftpClient::HeaderCallback(char* data, size_t size, size_t count, void* selfPtr) {
  static_cast<CurlSftpClient*>(selfPtr)->replies_.emplace_back(WithoutLineEnd(std::string_view(data, size * count)));
  return size * count;
}

int CurlSftpClient::OpenSocketCallback(void* selfPtr, int purpose, void* addressPtr) {
  auto* self = static_cast<CurlSftpClient*>(selfPtr);
  auto* address = static_cast<curl_sockaddr*>(addressPtr);
  if (purpose == CURLSOCKTYPE_IPCXN) self->Notice(FtpNoticeKind::ConnectingToServer, AddressText(address));
  return socket(address->family, address->socktype, address->protocol);
}

void CurlSftpClient::PrepareHandle(const Perform& p) {
  CURL* c = conn_.Easy();
  PrepareTransfer(c, p, user_, timeouts_, waitHook_);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "sftp");
  // Only the password or only the key file: a passphrase never goes out as a password.
  if (settings_.KeyFile.empty()) {
    curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    curl_easy_setopt(c, CURLOPT_PASSWORD, password_.c_str());
  } else {
    curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
    curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, settings_.KeyFile.c_str());
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, password_.c_str());
  }
  curl_easy_setopt(c, CURLOPT_SSH_KNOWNHOSTS, hostLines_.c_str());
  curl_easy_setopt(c, CURLOPT_SSH_KEYFUNCTION, &KeyFunction);
  curl_easy_setopt(c, CURLOPT_SSH_KEYDATA, this);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CurlSftpClient::HeaderCallback);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // libcurl's notes reach DebugCallback, nothing is printed
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &CurlSftpClient::DebugCallback);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &CurlSftpClient::OpenSocketCallback);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, this);
  if (p.fileTime) curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
}

FtpError CurlSftpClient::Run(Perform& p) {
  if (!conn_.IsOpen()) return NotConnected();
  PrepareHandle(p);
  const CurlList quotes = MakeCurlList(p.quotes);
  if (quotes) curl_easy_setopt(conn_.Easy(), CURLOPT_QUOTE, quotes.get());
  replies_.clear();
  keyCheck_ = KeyCheck::None;
  authMethods_.clear();
  keyFailure_.clear();
  connectedNoticed_ = false;
  waitHook_.Restart();
  // On our own multi handle, so that the wait hook runs while the server is slow.
  const int rc = DriveOnMulti(conn_.Multi(), conn_.Easy(), [this] { waitHook_.Call(); });
  return Judge(rc, p);
}

FtpError CurlSftpClient::Judge(int code, const Perform& p) {
  const CURLcode rc = static_cast<CURLcode>(code);
  if (rc == CURLE_OK) return {};
  const std::string text = p.errorText[0] ? p.errorText : curl_easy_strerror(rc);
  const std::string host = hostText_;
  if (FtpError transport; TransportErrorForCurl(rc, text, transport)) return transport;
  switch (rc) {
    case CURLE_LOGIN_DENIED: return LoginFailure();
    case CURLE_PEER_FAILED_VERIFICATION:
      if (keyCheck_ == KeyCheck::Changed)
        return Fail(kFtpInvalidCertificate,
                    Format("%s のｻｰﾊﾞｰ鍵が known_hosts に記憶された鍵と違います (%s)。\n"
                           "別のｻｰﾊﾞｰがなりすましている恐れがあるため、何も送らずに接続を切りました。",
                           host.c_str(), KeyFingerprint(keyBlob_).c_str()));
      if (keyCheck_ == KeyCheck::Unknown)
        return Fail(kFtpInvalidCertificate,
                    Format("%s のｻｰﾊﾞｰ鍵は known_hosts にありません (%s)。接続しません。", host.c_str(),
                           KeyFingerprint(keyBlob_).c_str()));
      return Fail(kFtpInvalidCertificate, "ｻｰﾊﾞｰ鍵を確認できません: " + text);
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED: return Fail(kFtpServerError, text);
    case CURLE_SSH:
      // An SFTP request the server refused; a broken session says so.
      if (text.find("session") == std::string::npos && text.find("SFTP") == std::string::npos)
        return Fail(kFtpServerError, text);
      return Fail(kFtpConnectionAborted, text);
    default: return Fail(kFtpConnectionAborted, text);
  }
}

FtpError CurlSftpClient::LoginFailure() const {
  const bool byKey = !settings_.KeyFile.empty();
  const bool offers = [this](std::initializer_list<const char*> methods) {
    for (const char* m : methods)
      if (authMethods_.find(m) != std::string::npos) return true;
    return false;
  }(byKey ? std::initializer_list<const char*>{"publickey"}
          : std::initializer_list<const char*>{"password", "keyboard-interactive"});
  if (!authMethods_.empty() && !offers)
    return Fail(kFtpLoginFailure, byKey ? Format("%s は鍵でのﾛｸﾞｲﾝを受け付けません (%s)。", hostText_.c_str(),
                                                 authMethods_.c_str())
                                        : Format("%s はﾊﾟｽﾜｰﾄﾞでのﾛｸﾞｲﾝを受け付けません (%s)。鍵ﾌｧｲﾙを設定してください。",
                                                 hostText_.c_str(), authMethods_.c_str()));
  if (byKey && (keyFailure_.find("passphrase") != std::string::npos || keyFailure_.find("Unable to") == 0))
    return Fail(kFtpLoginFailure, Format("鍵ﾌｧｲﾙ %s を開けません (ﾊﾟｽﾌﾚｰｽﾞが違うか、読めない形式です): %s",
                                         settings_.KeyFile.c_str(), keyFailure_.c_str()));
  if (byKey)
    return Fail(kFtpLoginFailure, Format("ｻｰﾊﾞｰがﾕｰｻﾞｰ %s の鍵 %s を受け付けません。", user_.c_str(),
                                         settings_.KeyFile.c_str()));
  return Fail(kFtpLoginFailure, Format("ﾕｰｻﾞｰ %s でﾛｸﾞｲﾝできません: ﾕｰｻﾞｰ名かﾊﾟｽﾜｰﾄﾞが違います。", user_.c_str()));
}

std::string CurlSftpClient::BaseUrl() const { return HostUrl("sftp", hostName_, port_); }

std::string CurlSftpClient::UrlFor(const std::string& absPath, bool folder) const {
  const std::string segments = EscapedPathSegments(conn_.Easy(), absPath);
  std::string url = BaseUrl() + "/" + segments;
  if (folder && !segments.empty()) url += '/';
  return url;
}

FtpError CurlSftpClient::RunQuotes(const std::vector<std::string>& commands, const std::string& atPath) {
  Perform p;
  p.url = UrlFor(atPath.empty() ? cwd_ : atPath, true);
  p.noBody = true;
  p.capSeconds = CappedSeconds(timeouts_);
  p.quotes = commands;
  return Run(p);
}

// Logs in and learns the home folder, which becomes the folder in use.
FtpError CurlSftpClient::Login() {
  Perform p;
  p.url = BaseUrl() + "/~/";
  p.noBody = true;
  p.capSeconds = CappedSeconds(timeouts_);
  p.quotes = {"pwd"};
  FtpError e = Run(p);
  if (!e.ok()) return e;
  for (const std::string& r : replies_)
    if (r.rfind("257 ", 0) == 0) cwd_ = NormalizeRemotePath(PathOfPwdReply(r));
  return {};
}

FtpError CurlSftpClient::Connect(const std::string& host, const std::string& user, const std::string& password) {
  Disconnect();
  if (FtpError e = Initialize(); !e.ok()) return e;
  SftpHostSpec spec;
  if (!ParseSftpHost(host, spec)) return Fail(kFtpInvalidUrl, "ホスト名が正しくありません。");
  if (HasLineBreak(user) || HasLineBreak(password)) return RefusedName();
  if (!settings_.KeyFile.empty()) {
    std::string keyText;
    if (!ReadFileBytes(settings_.KeyFile, keyText))
      return Fail(kFtpLoginFailure, Format("鍵ﾌｧｲﾙ %s を読めません: %s", settings_.KeyFile.c_str(), std::strerror(errno)));
    if (password.empty() && KeyNeedsPassphrase(keyText))
      return Fail(kFtpLoginFailure, Format("鍵ﾌｧｲﾙ %s にはﾊﾟｽﾌﾚｰｽﾞが必要です。ﾊﾟｽﾜｰﾄﾞとして入力してください。",
                                           settings_.KeyFile.c_str()));
  }
  hostText_ = Trim(host);
  hostName_ = spec.name;
  port_ = spec.port;
  user_ = user;
  password_ = password;
  cwd_ = "/";
  renameOverRefused_ = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string fileText;
    if (!settings_.KnownHosts.empty()) ReadFileBytes(settings_.KnownHosts, fileText);
    // libcurl prefers the key types this file holds for the host.
    char path[] = "/tmp/zuntext-hostkeys-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return Fail(kFtpConnectionAborted, std::strerror(errno));
    const std::string lines = LinesForHost(fileText, hostName_, port_);
    const bool written = write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    close(fd);
    hostLines_ = path;
    FtpError e = written && conn_.Open() ? Login() : Fail(kFtpConnectionAborted, "libcurl");
    if (e.ok()) return e;
    const KeyCheck check = keyCheck_;
    const std::string blob = keyBlob_;
    const auto notice = std::move(notice_);
    Disconnect();
    notice_ = notice;
    const bool ask = attempt == 0 && check == KeyCheck::Unknown && settings_.ConfirmUnknownKey;
    if (!ask || !settings_.ConfirmUnknownKey(hostText_, KeyFingerprint(blob))) return e;
    if (!RememberHostKey(settings_.KnownHosts, hostName_, port_, blob))
      return Fail(kFtpInvalidCertificate, Format("%s に鍵を記憶できません: %s", settings_.KnownHosts.c_str(),
                                                 std::strerror(errno)));
  }
  return Fail(kFtpInvalidCertificate, "ｻｰﾊﾞｰ鍵を確認できません。");
}

FtpError CurlSftpClient::Disconnect() {
  if (!conn_.IsOpen() && hostLines_.empty()) return {};
  conn_.Close();
  if (!hostLines_.empty()) unlink(hostLines_.c_str());
  hostLines_.clear();
  Notice(FtpNoticeKind::ConnectionClosed);
  return {};
}

FtpError CurlSftpClient::List(const std::string& path, std::vector<FtpEntry>& entries) {
  entries.clear();
  if (HasLineBreak(path)) return RefusedName();
  std::string body;
  Perform p;
  p.url = UrlFor(path.empty() ? cwd_ : AbsolutePath(path), true);
  p.body = &body;
  if (FtpError e = Run(p); !e.ok()) return e;
  for (FtpEntry& entry : ParseListListing(body, CurrentUtcTime()))
    if (entry.name != "." && entry.name != "..") entries.push_back(std::move(entry));
  return {};
}

FtpError CurlSftpClient::StoreFile(const std::string& localPath, const std::string& remotePath, int64_t& sentSize) {
  sentSize = -1;
  if (!conn_.IsOpen()) return NotConnected();
  LocalFile file;
  if (FtpError e = file.Open(localPath); !e.ok()) return e;
  Perform p;
  p.url = UrlFor(remotePath, false);
  p.upload = file.Get();
  p.uploadSize = file.Size();
  FtpError e = Run(p);
  if (!e.ok()) return e;
  curl_off_t sent = 0;
  curl_easy_getinfo(conn_.Easy(), CURLINFO_SIZE_UPLOAD_T, &sent);
  Notice(FtpNoticeKind::RequestSent, {}, static_cast<int64_t>(sent));
  sentSize = file.Size();
  return {};
}

// The size the server holds, from its stat of the file.
FtpError CurlSftpClient::RemoteSize(const std::string& remotePath, int64_t& size) {
  Perform p;
  p.url = UrlFor(remotePath, false);
  p.noBody = true;
  p.capSeconds = CappedSeconds(timeouts_);
  if (FtpError e = Run(p); !e.ok()) return e;
  curl_off_t length = -1;
  curl_easy_getinfo(conn_.Easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  size = length;
  return {};
}

FtpError CurlSftpClient::PutFile(const std::string& localPath, const std::string& remoteName) {
  if (FtpError e = CheckRemoteFileName(remoteName); !e.ok()) return e;
  int64_t sent = 0;
  return StoreFile(localPath, AbsolutePath(remoteName), sent);
}

// SFTP's rename keeps an existing target (OpenSSH's server among others): the old file goes
// first there, and a later file of the same connection goes that road at once.
FtpError CurlSftpClient::RenameOver(const std::string& from, const std::string& to) {
  const std::string rename = "rename " + QuotedPath(from) + " " + QuotedPath(to);
  if (!renameOverRefused_) {
    FtpError e = RunQuotes({rename});
    if (e.code != kFtpServerError) return e;
    renameOverRefused_ = true;
  }
  return RunQuotes({"*rm " + QuotedPath(to), rename});
}

FtpError CurlSftpClient::PublishFile(const std::string& localPath, const std::string& remoteName) {
  return PublishThroughTemporary(*this, localPath, remoteName);
}

bool CurlSftpClient::FolderExists(const std::string& path) {
  if (path.empty() || HasLineBreak(path) || !conn_.IsOpen()) return false;
  // The server's stat of "path/" fails for a file as for nothing there.
  Perform p;
  p.url = UrlFor(AbsolutePath(path), true);
  p.noBody = true;
  p.fileTime = true;
  p.capSeconds = CappedSeconds(timeouts_);
  if (!Run(p).ok()) return false;
  long time = -1;
  curl_easy_getinfo(conn_.Easy(), CURLINFO_FILETIME, &time);
  return time != -1;
}

FtpError CurlSftpClient::DeleteFile(const std::string& name) {
  if (FtpError e = CheckRemoteName(name); !e.ok()) return e;
  return RunQuotes({"rm " + QuotedPath(AbsolutePath(name))});
}

FtpError CurlSftpClient::CreateDirectory(const std::string& name) {
  if (FtpError e = CheckRemoteName(name); !e.ok()) return e;
  return RunQuotes({"mkdir " + QuotedPath(AbsolutePath(name))});
}

FtpError CurlSftpClient::RemoveDirectory(const std::string& name) {
  if (FtpError e = CheckRemoteName(name); !e.ok()) return e;
  return RunQuotes({"rmdir " + QuotedPath(AbsolutePath(name))});
}

FtpError CurlSftpClient::Rename(const std::string& oldName, const std::string& newName) {
  if (FtpError e = CheckRemoteName(oldName); !e.ok()) return e;
  if (FtpError e = CheckRemoteName(newName); !e.ok()) return e;
  return RunQuotes({"rename " + QuotedPath(AbsolutePath(oldName)) + " " + QuotedPath(AbsolutePath(newName))});
}

FtpError CurlSftpClient::ChangeDirectory(const std::string& path) {
  if (FtpError e = CheckRemoteName(path); !e.ok()) return e;
  if (!conn_.IsOpen()) return NotConnected();
  if (!FolderExists(path)) return Fail(kFtpServerError, AbsolutePath(path) + ": No such directory");
  cwd_ = AbsolutePath(path);
  return {};
}

FtpError CurlSftpClient::CurrentDirectory(std::string& path) {
  // A request to the server, so that a dead connection shows here.
  if (FtpError e = RunQuotes({"pwd"}); !e.ok()) return e;
  path = cwd_;
  return {};
}

}  // namespace zun::ftp
