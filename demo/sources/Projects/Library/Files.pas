unit Files;

interface

procedure RunFiles;

implementation

procedure RunFiles;
begin
  WriteLn('Files');
end;

end.
