// The sysop's own password, changed from the page. The server stores it in
// the accounts file; reading the file again it ends every session of the
// account, this page's too, which then goes to the login.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const form = $('password-form');
  if (!form) return;

  function say(text) {
    $('password-result').textContent = text;
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const current = $('password-current').value;
    const password = $('password-new').value;
    if (password !== $('password-repeat').value) {
      say('The new passwords differ.');
      return;
    }
    $('password-save').disabled = true;
    fetch('/api/password', {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ current: current, password: password }).toString(),
      cache: 'no-store',
    })
      .then((r) => r.json().then((answer) => ({ ok: r.ok, answer: answer })))
      .then(({ ok, answer }) => {
        if (ok) {
          form.reset();
          say('Password changed. Log in again with the new one.');
        } else {
          say(answer.error || 'The password was not changed.');
        }
      })
      .catch(() => say('The password was not changed: no answer from the server.'))
      .finally(() => { $('password-save').disabled = false; });
  });
})();
