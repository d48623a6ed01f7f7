unit About;

interface

procedure RunAbout;

implementation

procedure RunAbout;
begin
  WriteLn('About');
end;

end.
