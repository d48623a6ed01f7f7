program Hello;

uses
  HelloMain in 'HelloMain.pas',
  About in 'About.pas';

begin
  RunHelloMain;
  RunAbout;
end.
