// A certificate authority made for one test run with the openssl command, and a server certificate it signed
// for one host name. Nothing of it outlives the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quiverbed::testing {

// Builds a shell script of openssl commands in the constructor, runs it in a fresh temporary
// directory and hands out paths to the resulting files. The script makes two self-signed
// authorities, of which only the first signs the server's certificate, so a client can be tried
// with a matching and a non-matching trust file. The paths hold only while the object lives, since
// the destructor removes the directory.
class ThrowawayCertificateAuthority {
public:
    explicit ThrowawayCertificateAuthority(const std::string& hostName) {
        std::string pattern = (std::filesystem::temp_directory_path() / "throwaway-ca-XXXXXX").string();
        // mkdtemp creates the directory and writes the chosen name over the X characters in place,
        // so the pattern holds the real path afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        directory_ = pattern;
        const std::string dir = "'" + directory_.string() + "'";
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // With set -e the first failing command ends the script with a non-zero status, which the
        // check on std::system turns into an exception.
        std::string script = "set -e; cd " + dir + ";";
        script += "openssl req -x509" + ec + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Throwaway Test CA'" +
                  " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign;";
        script += "openssl req -x509" + ec + " -keyout other-ca.key -out other-ca.pem -days 2" +
                  " -subj '/CN=Unrelated Test CA' -addext basicConstraints=critical,CA:TRUE;";
        script += "openssl req" + ec + " -keyout server.key -out server.csr -subj '/CN=" + hostName + "';";
        // The doubled backslashes reach printf as \n, which it turns into line breaks, giving an
        // extension file of three lines.
        script += "printf 'subjectAltName=DNS:" + hostName +
                  "\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > server.ext;";
        script += "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
                  " -extfile server.ext -out server.pem";
        // The parentheses make the redirection cover every command in the script, so the log holds
        // the output of all of them.
        const std::string command = "(" + script + ") > " + dir + "/openssl.log 2>&1";
        if (std::system(command.c_str()) != 0) {
            // A constructor that throws leaves its destructor uncalled, so the directory and its
            // log remain for reading.
            throw std::runtime_error("openssl could not make the test certificates; see " + directory_.string());
        }
    }

    ~ThrowawayCertificateAuthority() {
        std::error_code ignored;
        // The overload with an error code reports failure without throwing, as a destructor needs.
        std::filesystem::remove_all(directory_, ignored);
    }

    ThrowawayCertificateAuthority(const ThrowawayCertificateAuthority&) = delete;
    ThrowawayCertificateAuthority& operator=(const ThrowawayCertificateAuthority&) = delete;

    // The authority's certificate, for the client to trust.
    std::string authorityFile() const { return (directory_ / "ca.pem").string(); }
    // Another authority's certificate, which never signed the server's.
    std::string unrelatedAuthorityFile() const { return (directory_ / "other-ca.pem").string(); }
    // The server's certificate and key.
    std::string certificateFile() const { return (directory_ / "server.pem").string(); }
    std::string keyFile() const { return (directory_ / "server.key").string(); }

private:
    std::filesystem::path directory_;
};

}  // namespace quiverbed::testing
