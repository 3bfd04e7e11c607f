#pragma once
// What the game knows about the player as a person, kept in the settings
// store as one compact JSON object under "UserProfile".
#include "engine/base/Singleton.h"

#include <string>

class UserProfile : public engine::Singleton<UserProfile> {
public:
    // The one profile; the first call builds it and loads the stored copy.
    using engine::Singleton<UserProfile>::getInstance;
    // Drops the instance so the next getInstance() loads afresh. The game
    // never calls it; tests use it to start from the stored text again.
    using engine::Singleton<UserProfile>::destroyInstance;

    // Writes the persisted form and flushes the settings store at once.
    void saveData();
    // Fills the fields from the stored copy (construction calls it).
    void loadData();

    // The persisted form: the thirteen members as strings, in the stored
    // member order, compact, escaped as JSON requires.
    std::string toJson() const;

    std::string getID() const { return _id; }
    void setID(const std::string& v) { _id = v; }
    std::string getUserName() const { return _userName; }
    void setUserName(const std::string& v) { _userName = v; }
    std::string getGender() const { return _gender; }
    void setGender(const std::string& v) { _gender = v; }
    std::string getPhoneNo() const { return _phoneNo; }
    void setPhoneNo(const std::string& v) { _phoneNo = v; }
    std::string getPicture() const { return _picture; }
    void setPicture(const std::string& v) { _picture = v; }
    std::string getPushId() const { return _pushId; }
    void setPushId(const std::string& v) { _pushId = v; }
    std::string getPushRegId() const { return _pushRegId; }
    void setPushRegId(const std::string& v) { _pushRegId = v; }
    std::string getFirstName() const { return _firstName; }
    void setFirstName(const std::string& v) { _firstName = v; }
    std::string getLastName() const { return _lastName; }
    void setLastName(const std::string& v) { _lastName = v; }
    std::string getEmail() const { return _email; }
    void setEmail(const std::string& v) { _email = v; }
    std::string getLocation() const { return _location; }
    void setLocation(const std::string& v) { _location = v; }
    std::string getFacebookID() const { return _facebookId; }
    void setFacebookID(const std::string& v) { _facebookId = v; }
    std::string getUserAgent() const { return _userAgent; }
    void setUserAgent(const std::string& v) { _userAgent = v; }

    // The settings key of the stored copy.
    static constexpr const char* kSettingsKey = "UserProfile";

private:
    friend class engine::Singleton<UserProfile>;
    UserProfile();
    void onSingletonCreated();  // loads the stored copy
    // Copies the members of a stored object; false (fields untouched) when
    // the text does not parse or has no "id".
    bool fillFrom(const std::string& text);
    void clearFields();

    std::string _id;
    std::string _userName;
    std::string _gender;
    std::string _phoneNo;
    std::string _picture;
    std::string _pushId;
    std::string _pushRegId;
    std::string _firstName;
    std::string _lastName;
    std::string _email;
    std::string _location;
    std::string _facebookId;
    std::string _userAgent;
};
